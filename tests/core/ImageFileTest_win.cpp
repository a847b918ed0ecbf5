// The Windows replace: a target another program holds open cannot be
// replaced, and the bytes already written beside it must go.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImageFileTesting.h"
#include "TempFolder.h"

namespace tavro {

// In BinaryFile_win.cpp.
std::wstring LongPathFormForTesting(const std::wstring& path);

// --- The platform half of ImageFileTesting.h -----------------------------------

namespace testing {

namespace fs = std::filesystem;

namespace {
HANDLE Handle(std::intptr_t process) { return reinterpret_cast<HANDLE>(process); }

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }
}  // namespace

SaveProcess::SaveProcess(const std::string& host, const fs::path& target, int megabytes) {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    const fs::path helper = fs::path(self).parent_path() / L"tavro_save_helper.exe";
    std::wstring command = Quoted(helper.wstring()) + L" " + std::wstring(host.begin(), host.end()) + L" " +
                           Quoted(target.wstring()) + L" " + std::to_wstring(megabytes);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(helper.wstring().c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        ended_ = true;
        ADD_FAILURE() << "could not start " << helper.u8string();
        return;
    }
    CloseHandle(info.hThread);
    process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
}

SaveProcess::~SaveProcess() {
    if (!ended_) Kill();
    if (process_ != -1) CloseHandle(Handle(process_));
}

bool SaveProcess::Running() {
    if (ended_) return false;
    if (WaitForSingleObject(Handle(process_), 0) == WAIT_TIMEOUT) return true;
    Wait();
    return false;
}

// What Task Manager's End task does: no chance to clean up.
void SaveProcess::Kill() {
    if (ended_) return;
    TerminateProcess(Handle(process_), 9);
    WaitForSingleObject(Handle(process_), INFINITE);
    ended_ = true;
    exitCode_ = -1;
}

int SaveProcess::Wait() {
    if (!ended_) {
        WaitForSingleObject(Handle(process_), INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(Handle(process_), &code);
        ended_ = true;
        exitCode_ = static_cast<int>(code);
    }
    return exitCode_;
}

void SetModifiedAgo(const fs::path& place, std::chrono::minutes ago) {
    const HANDLE handle = CreateFileW(place.wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << place;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    ticks.QuadPart -= static_cast<ULONGLONG>(ago.count()) * 60 * 10000000ULL;
    const FILETIME then{ticks.LowPart, ticks.HighPart};
    EXPECT_TRUE(SetFileTime(handle, nullptr, &then, &then)) << place;
    CloseHandle(handle);
}

// Wine keeps the hidden attribute but not the temporary one; that one is
// checked where the file system keeps it, as NTFS does.
bool KeepsTemporaryAttribute(const fs::path& folder) {
    const std::wstring probe = (folder / L"attribute-probe").wstring();
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    const DWORD attributes = GetFileAttributesW(probe.c_str());
    DeleteFileW(probe.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_TEMPORARY) != 0;
}

void ExpectLeftAsCreated(const fs::path& temporary) {
    const DWORD attributes = GetFileAttributesW(temporary.wstring().c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << temporary;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << temporary;
    if (KeepsTemporaryAttribute(temporary.parent_path())) {
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_TEMPORARY) << temporary;
    }
}

}  // namespace testing

namespace {

namespace fs = std::filesystem;
using testing::Contents;
using testing::Entries;
using testing::ExpectWriteFailure;
using testing::HostWrites;

TEST(ReplaceRefused, TheWrittenTemporaryFileIsRemoved) {
    testing::TempFolder folder;
    const fs::path target = folder.path() / fs::u8path("Entwürfe – 設計.jpeg");
    std::ofstream(target, std::ios::binary) << "old bytes";
    // Open as a viewer would: others may read and write, but not delete or rename.
    const HANDLE held = CreateFileW(target.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (const auto& host : HostWrites()) {
        ExpectWriteFailure(host, "QUJD", target.u8string());
        EXPECT_EQ(Entries(folder.path()), std::set<std::string>{target.filename().u8string()}) << host.host;
    }
    CloseHandle(held);
    EXPECT_EQ(Contents(target), "old bytes");
}

// The file the user gets is an ordinary one: not hidden, not temporary.
TEST(ReplacedFile, IsNeitherHiddenNorTemporary) {
    testing::TempFolder folder;
    const fs::path target = folder.path() / "render.jpeg";
    for (const auto& host : HostWrites()) {
        for (int save = 0; save < 2; ++save) {  // a new file, then a replaced one
            host.write("QUJD", target.u8string());
            const DWORD attributes = GetFileAttributesW(target.wstring().c_str());
            ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
            EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY), 0u) << host.host << save;
        }
    }
}

// A target within the path limit, whose temporary name beside it would pass
// the limit, is saved all the same; the long-path form is what makes it so.
TEST(LongPaths, ATargetWithinTheLimitIsSavedThoughItsTemporaryNameIsLonger) {
    testing::TempFolder base;
    // A folder of 240 units, as deep as folders are made without the long
    // form, and a target of 259, the most a path may have.
    std::wstring folder = base.path().wstring();
    while (folder.size() < 240) folder += (folder.size() % 50 == 0 ? L"\\d" : L"d");
    fs::create_directories(fs::path(folder));
    const std::wstring target = folder + L"\\" + std::wstring(259 - folder.size() - 6, L'r') + L".jpeg";
    ASSERT_EQ(target.size(), static_cast<std::size_t>(MAX_PATH - 1));
    for (const auto& host : HostWrites()) {
        host.write("QUJD", Utf16ToUtf8(std::u16string(target.begin(), target.end())));
        EXPECT_EQ(Contents(Utf16ToUtf8(std::u16string(target.begin(), target.end()))), "ABC") << host.host;
    }

    EXPECT_EQ(LongPathFormForTesting(L"C:\\a\\b.jpeg"), L"\\\\?\\C:\\a\\b.jpeg");
    EXPECT_EQ(LongPathFormForTesting(L"C:/a/b.jpeg"), L"\\\\?\\C:\\a\\b.jpeg");
    EXPECT_EQ(LongPathFormForTesting(L"\\\\server\\share\\b.jpeg"), L"\\\\?\\UNC\\server\\share\\b.jpeg");
    EXPECT_EQ(LongPathFormForTesting(L"\\\\?\\C:\\a"), L"\\\\?\\C:\\a");
}

}  // namespace
}  // namespace tavro

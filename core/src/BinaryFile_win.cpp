#include <windows.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <string>

#include "TemporaryFileName.h"
#include "tavro/BinaryFile.h"
#include "tavro/Utf.h"

namespace tavro {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

constexpr int kNameAttempts = 16;
// WriteFile takes a 32-bit count.
constexpr std::size_t kWriteChunk = std::size_t{1} << 30;
// Paths this long and longer need the long-path form ("\\?\").
constexpr std::size_t kPathLimit = MAX_PATH;

std::wstring Wide(const std::u16string& utf16) { return std::wstring(utf16.begin(), utf16.end()); }

// The folder part of a path with its final separator (or the drive's colon);
// empty for a bare name.
std::wstring FolderPrefix(const std::wstring& path) {
    const std::size_t end = path.find_last_of(L"\\/:");
    return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

bool WriteAll(HANDLE file, const std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto chunk = static_cast<DWORD>(std::min(bytes.size() - done, kWriteChunk));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

// "\\?\C:\..." or "\\?\UNC\server\...": the form the file calls take past
// MAX_PATH. The temporary name can push a target that fits over the limit.
std::wstring LongPathFormOf(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return path;
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// What an interrupted save left: our own files, by their exact name, old
// enough that no save still writes them. Never a folder or a link.
void RemoveStaleTemporaryFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW((folder + L".tavro-*.tmp").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME nowTime{};
    GetSystemTimeAsFileTime(&nowTime);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    // FILETIME counts 100 ns.
    const std::uint64_t stale =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(kStaleTemporaryAge).count()) *
        10000000ULL;
    do {
        const std::wstring name = found.cFileName;
        // Ours are ASCII; narrowing anything else could make a lookalike.
        if (std::any_of(name.begin(), name.end(), [](wchar_t c) { return c >= 0x80; })) continue;
        if (!IsTemporaryFileName(std::string(name.begin(), name.end()))) continue;
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
        const std::uint64_t written = ticks(found.ftLastWriteTime);
        if (written > ticks(nowTime) || ticks(nowTime) - written < stale) continue;
        DeleteFileW((folder + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// The fallback where the folder takes no new file: the target itself,
// truncated, written, flushed and closed, every step checked.
bool WriteInPlace(const std::wstring& target, const std::vector<unsigned char>& bytes) {
    const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool done = WriteAll(file, bytes) && FlushFileBuffers(file) != 0;
    return CloseHandle(file) != 0 && done;
}

}  // namespace

std::wstring LongPathFormForTesting(const std::wstring& path) { return LongPathFormOf(path); }

// Wide paths only: the ANSI code page cannot hold every user's folder name.
FilePtr OpenBinaryFile(const std::u16string& utf16Path, FileMode mode) {
    return FilePtr(_wfopen(Wide(utf16Path).c_str(), mode == FileMode::kRead ? L"rb" : L"wb"));
}

FilePtr OpenBinaryFile(const std::string& utf8Path, FileMode mode) {
    return OpenBinaryFile(Utf8ToUtf16(utf8Path), mode);
}

bool ReplaceFileContents(const std::u16string& utf16Path, const std::vector<unsigned char>& bytes) {
    std::wstring target = Wide(utf16Path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    } else {
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY)) != 0)
            return false;
        // Replacing needs only the folder's rights: the file's own ACL must
        // let this user write it, as a save into it would have needed.
        const HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) return false;
        CloseHandle(probe);
    }

    std::wstring folder = FolderPrefix(target);
    // A target within the limit always gets a temporary file beside it.
    if (folder.size() + kTemporaryNameLength >= kPathLimit) {
        target = LongPathFormOf(target);
        folder = FolderPrefix(target);
    }
    RemoveStaleTemporaryFiles(folder);

    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < kNameAttempts; ++attempt) {
        const std::string name = TemporaryFileName();
        temporary = folder + std::wstring(name.begin(), name.end());
        // Hidden and temporary: what a killed save leaves stays out of the
        // user's listings and open dialogs, and the cache need not write it out early.
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() == ERROR_FILE_EXISTS) continue;
        // A folder that takes no new file, around a file the user may
        // write: in place, without the one-step guarantee.
        if (GetLastError() == ERROR_ACCESS_DENIED && exists) return WriteInPlace(target, bytes);
        return false;
    }
    if (file == INVALID_HANDLE_VALUE) return false;

    bool done = WriteAll(file, bytes) && FlushFileBuffers(file) != 0;
    // The file the user gets is an ordinary one again, before it takes the
    // target's name; the replaced file's own attributes stay.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = exists ? (attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED))
                                  : FILE_ATTRIBUTE_ARCHIVE;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    done = done && SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
    done = CloseHandle(file) != 0 && done;
    done = done && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!done) DeleteFileW(temporary.c_str());
    return done;
}

bool ReplaceFileContents(const std::string& utf8Path, const std::vector<unsigned char>& bytes) {
    return ReplaceFileContents(Utf8ToUtf16(utf8Path), bytes);
}

std::optional<std::uint64_t> BytesLeft(std::FILE* file) {
    struct _stat64 status {};
    if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
    const __int64 position = _ftelli64(file);
    if (position < 0 || position > status.st_size) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size - position);
}

}  // namespace tavro

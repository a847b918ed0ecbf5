// Stands in for the application associated with the test documents: the
// shell starts it as `recorder.exe "<log folder>" "<document>"`, and it
// leaves one file in the log folder holding the document path as UTF-8.
// The file is named by the process's creation time, so the log shows the
// order in which the shell was asked to open the documents.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string bytes(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 3) return 2;

    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 3;
    const unsigned long long ticks =
        (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    wchar_t name[64];
    std::swprintf(name, 64, L"\\%020llu-%010lu", ticks, GetCurrentProcessId());
    const std::wstring base = std::wstring(argv[1]) + name;

    // Written aside and then renamed: the test never reads half a record.
    const std::wstring partial = base + L".part";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 4;
    const std::string path = Utf8(argv[2]);
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, path.data(), static_cast<DWORD>(path.size()), &written, nullptr);
    CloseHandle(file);
    if (!wrote || written != path.size()) return 5;
    return MoveFileW(partial.c_str(), (base + L".txt").c_str()) ? 0 : 6;
}

#include <windows.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cwchar>

#include "TemporaryFileName.h"
#include "tavro/BinaryFile.h"
#include "tavro/Utf.h"

namespace tavro {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

constexpr int kNameAttempts = 16;
// WriteFile takes a 32-bit count.
constexpr std::size_t kWriteChunk = std::size_t{1} << 30;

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

}  // namespace

// Wide paths only: the ANSI code page cannot hold every user's folder name.
FilePtr OpenBinaryFile(const std::u16string& utf16Path, FileMode mode) {
    return FilePtr(_wfopen(Wide(utf16Path).c_str(), mode == FileMode::kRead ? L"rb" : L"wb"));
}

FilePtr OpenBinaryFile(const std::string& utf8Path, FileMode mode) {
    return OpenBinaryFile(Utf8ToUtf16(utf8Path), mode);
}

bool ReplaceFileContents(const std::u16string& utf16Path, const std::vector<unsigned char>& bytes) {
    const std::wstring target = Wide(utf16Path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    } else if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY)) != 0) {
        return false;
    }

    const std::wstring folder = FolderPrefix(target);
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < kNameAttempts; ++attempt) {
        const std::string name = TemporaryFileName();
        temporary = folder + std::wstring(name.begin(), name.end());
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    if (file == INVALID_HANDLE_VALUE) return false;

    bool done = WriteAll(file, bytes) && FlushFileBuffers(file) != 0;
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

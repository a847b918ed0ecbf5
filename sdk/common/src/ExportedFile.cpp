/*
 * Writes bytes to a file, opening an existing one in place instead of truncating it, and reports
 * each successful open through NoteFileWrite.
 */
#include "simhost/ExportedFile.h"

#include "simhost/DriveFiles.h"

#include <cstdio>
#include <system_error>

namespace simhost {

bool WriteExportedFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
#ifdef _WIN32
    std::FILE* file = _wfopen(path.c_str(), L"r+b");
    if (file == nullptr) file = _wfopen(path.c_str(), L"wb");
#else
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr) file = std::fopen(path.c_str(), "wb");
#endif
    if (file == nullptr) return false;
    NoteFileWrite(path.u8string(), path);
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) return false;
    std::error_code error;
    // Opening with r+b keeps the old length: 40 bytes written over a 100-byte file leave 60 old
    // ones to cut.
    std::filesystem::resize_file(path, bytes.size(), error);
    return !error;
}

}  // namespace simhost

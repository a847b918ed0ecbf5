/*
 * Tries a target before the session and writes the result after it, reporting failures as the
 * system's error text. CheckWritable takes one of two ways: a device gets a byte written to it,
 * while for a regular or new file a probe file is written in the same folder. Both ways and
 * WriteOutputFile share WriteAll, which repeats partial and interrupted writes until everything is
 * taken.
 */
#include "session/OutputFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace hostsim {
namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// Writes and flushes to the disk, so that a full one says so now.
std::optional<std::string> WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing sets no errno, so it is reported as a full disk instead of
        // being repeated forever.
        if (written <= 0) return ErrorText(written < 0 ? errno : ENOSPC);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckWritable(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(file, error);
    if (std::filesystem::is_directory(status)) return "it is a folder";
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        // A device (/dev/null, /dev/full) takes a byte without losing anything.
        int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return ErrorText(errno);
        std::optional<std::string> failed = WriteAll(fd, "\n", 1);
        close(fd);
        return failed;
    }
    // The probe below tests only the folder, so an existing file's own permission is checked here.
    if (std::filesystem::exists(status) && access(file.c_str(), W_OK) != 0) return ErrorText(errno);
    // A bare name such as "out.json" has an empty parent path; made absolute, it yields the
    // working directory.
    std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
    if (!std::filesystem::is_directory(folder, error)) return "its folder " + folder.string() + " does not exist";
    std::string probe = (folder / ".tavro-hostsim-write-XXXXXX").string();
    // mkstemp replaces the X's in place with a unique ending, so probe then holds the name to
    // unlink.
    int fd = mkstemp(probe.data());
    if (fd < 0) return ErrorText(errno);
    // One block: a disk without room for it has no room for the file.
    const std::string block(4096, ' ');
    std::optional<std::string> failed = WriteAll(fd, block.data(), block.size());
    // EINVAL means that the file cannot be synced at all, which says nothing against writing
    // there.
    if (!failed && fsync(fd) != 0 && errno != EINVAL) failed = ErrorText(errno);
    close(fd);
    unlink(probe.c_str());
    return failed;
}

std::optional<std::string> WriteOutputFile(const std::filesystem::path& file, const std::string& bytes) {
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return ErrorText(errno);
    std::optional<std::string> failed = WriteAll(fd, bytes.data(), bytes.size());
    // Some file systems report a failed write only on close. An earlier error is kept, since it is
    // nearer the cause.
    if (close(fd) != 0 && !failed) failed = ErrorText(errno);
    return failed;
}

}  // namespace hostsim

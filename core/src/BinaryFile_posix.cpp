#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "TemporaryFileName.h"
#include "tavro/BinaryFile.h"
#include "tavro/RenderingStore.h"
#include "tavro/Utf.h"

namespace tavro {
namespace {

constexpr int kNameAttempts = 16;

// The folder part of a path with its final separator; empty for a bare name.
// A Windows-form path (the form the hosts name places in) separates with "\"
// as well, so its temporary file stays beside the target.
std::string FolderPrefix(const std::string& path) {
    const std::size_t slash = IsWindowsAbsolutePath(path) ? path.find_last_of("/\\") : path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A full disk shows as a short write followed by ENOSPC.
bool WriteAll(int descriptor, const std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool IsReadOnly(const struct stat& status) { return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// What a save that was killed or lost its folder left: our own regular
// files, by their exact name, old enough that no save still writes them.
void RemoveStaleTemporaryFiles(const std::string& folder) {
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) return;
    const std::time_t now = std::time(nullptr);
    const auto staleSeconds = std::chrono::duration_cast<std::chrono::seconds>(kStaleTemporaryAge).count();
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTemporaryFileName(entry->d_name)) continue;
        struct stat status {};
        if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || now - status.st_mtime < staleSeconds) continue;
        (void)::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

// The fallback where the folder takes no new file: the target itself,
// truncated, written, flushed and closed, every step checked.
bool WriteInPlace(int descriptor, const std::vector<unsigned char>& bytes) {
    const bool done = ::ftruncate(descriptor, 0) == 0 && WriteAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    return ::close(descriptor) == 0 && done;
}

class Descriptor {
public:
    Descriptor() = default;
    ~Descriptor() { Reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void Reset(int descriptor) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = descriptor;
    }
    int Release() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }
    bool Open() const { return descriptor_ >= 0; }

private:
    int descriptor_ = -1;
};

}  // namespace

FilePtr OpenBinaryFile(const std::string& utf8Path, FileMode mode) {
    return FilePtr(std::fopen(utf8Path.c_str(), mode == FileMode::kRead ? "rb" : "wb"));
}

FilePtr OpenBinaryFile(const std::u16string& utf16Path, FileMode mode) {
    return OpenBinaryFile(Utf16ToUtf8(utf16Path), mode);
}

bool ReplaceFileContents(const std::string& utf8Path, const std::vector<unsigned char>& bytes) {
    std::string target = utf8Path;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return false;
    Descriptor writable;
    if (exists) {
        // Renaming would replace a device or a file the user protected;
        // writing into them was never what a save meant.
        if (!S_ISREG(existing.st_mode) || IsReadOnly(existing)) return false;
        // Renaming needs only the folder's permission: the file itself must
        // be one this user may write (its owner, group and ACL decide, and a
        // read-only mount), as a save into it would have needed.
        writable.Reset(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (!writable.Open()) return false;
        // Through a link, the file it names gets the bytes, as a write would.
        char* resolved = ::realpath(target.c_str(), nullptr);
        if (resolved == nullptr) return false;
        target = resolved;
        std::free(resolved);
    }

    const std::string folder = FolderPrefix(target);
    RemoveStaleTemporaryFiles(folder);
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; descriptor < 0 && attempt < kNameAttempts; ++attempt) {
        temporary = folder + TemporaryFileName();
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno == EEXIST) continue;
        // A folder that takes no new file, around a file the user may write:
        // the in-place write the earlier writer made, without the one-step
        // guarantee.
        if ((errno == EACCES || errno == EPERM) && writable.Open()) return WriteInPlace(writable.Release(), bytes);
        return false;
    }
    if (descriptor < 0) return false;
    writable.Reset(-1);

    bool done = WriteAll(descriptor, bytes);
    // The replaced file keeps its permissions; some file systems cannot set
    // them, which is no reason to refuse the save.
    if (done && exists) (void)::fchmod(descriptor, existing.st_mode & 0777);
    done = done && ::fsync(descriptor) == 0;
    done = ::close(descriptor) == 0 && done;
    done = done && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!done) ::unlink(temporary.c_str());
    return done;
}

bool ReplaceFileContents(const std::u16string& utf16Path, const std::vector<unsigned char>& bytes) {
    return ReplaceFileContents(Utf16ToUtf8(utf16Path), bytes);
}

std::optional<std::uint64_t> BytesLeft(std::FILE* file) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const off_t position = ftello(file);
    if (position < 0 || position > status.st_size) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size - position);
}

}  // namespace tavro

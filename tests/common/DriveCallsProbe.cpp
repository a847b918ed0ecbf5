// A library linked and loaded the way a plug-in is, making the path calls
// the plug-ins make through the drive seam.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define PROBE extern "C" __attribute__((visibility("default")))

PROBE bool ProbeWrite(const char* path, const char* mode, const char* text) {
    std::FILE* file = std::fopen(path, mode);
    if (file == nullptr) return false;
    const bool written = std::fputs(text, file) >= 0;
    return std::fclose(file) == 0 && written;
}

PROBE bool ProbeFopen(const char* path, const char* text) { return ProbeWrite(path, "wb", text); }

PROBE bool ProbeOpen(const char* path, const char* text) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool written = write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
    return close(fd) == 0 && written;
}

PROBE bool ProbeRead(const char* path, char* out, int size) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    const std::size_t got = std::fread(out, 1, static_cast<std::size_t>(size - 1), file);
    out[got] = '\0';
    return std::fclose(file) == 0;
}

PROBE bool ProbeIsFile(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}
PROBE bool ProbeRename(const char* from, const char* to) { return std::rename(from, to) == 0; }
PROBE bool ProbeUnlink(const char* path) { return unlink(path) == 0; }
// The resolved place, or "" when there is none.
PROBE bool ProbeRealpath(const char* path, char* out, int size) {
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr) return false;
    const bool fits = std::strlen(resolved) < static_cast<std::size_t>(size);
    if (fits) std::strcpy(out, resolved);
    std::free(resolved);
    return fits;
}

// Removes the plain files of a folder by their names relative to it, as the
// writer clears its stale temporary files; how many it removed, or -1.
PROBE int ProbeClearFolder(const char* path) {
    DIR* listing = opendir(path);
    if (listing == nullptr) return -1;
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        struct stat status;
        if (fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) continue;
        if (unlinkat(dirfd(listing), entry->d_name, 0) == 0) ++removed;
    }
    closedir(listing);
    return removed;
}
// The same calls with an absolute name, which the opened folder does not hold.
PROBE bool ProbeUnlinkAt(const char* path) {
    struct stat status;
    return fstatat(AT_FDCWD, path, &status, 0) == 0 && unlinkat(AT_FDCWD, path, 0) == 0;
}

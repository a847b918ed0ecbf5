// A library loaded the way a plug-in is, making the file calls plug-ins
// make: through the C library, POSIX calls and libstdc++.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#define PROBE extern "C" __attribute__((visibility("default")))

PROBE bool ProbeFopen(const char* path, const char* text) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fputs(text, file) >= 0;
    return std::fclose(file) == 0 && written;
}

PROBE bool ProbeOpen(const char* path, const char* text) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool written = write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
    return close(fd) == 0 && written;
}

PROBE bool ProbeStream(const char* path, const char* text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    return static_cast<bool>(file.flush());
}

PROBE bool ProbeRead(const char* path, char* out, int size) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    const std::size_t got = std::fread(out, 1, static_cast<std::size_t>(size - 1), file);
    out[got] = '\0';
    return std::fclose(file) == 0;
}

PROBE bool ProbeMkdir(const char* path) { return mkdir(path, 0755) == 0; }
PROBE bool ProbeCreateDirectories(const char* path) { return std::filesystem::create_directories(path); }
PROBE bool ProbeIsFile(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}
PROBE bool ProbeRename(const char* from, const char* to) { return std::rename(from, to) == 0; }
PROBE bool ProbeRemove(const char* path) { return std::remove(path) == 0; }
// The Xs of the caller's template are filled in.
PROBE bool ProbeTemporary(char* pathTemplate) {
    const int fd = mkstemp(pathTemplate);
    return fd >= 0 && close(fd) == 0;
}

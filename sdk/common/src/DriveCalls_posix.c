/* The drive seam's C library calls (see simhost/DriveFiles.h): a plug-in's
   Linux build is linked with --wrap=<call> for each call in DriveCalls.txt,
   so its own calls arrive here as __wrap_<call>. Each maps a "C:\..." or
   "C:/..." path to the drive's root and calls the C library's. This library
   is linked without --wrap, so its calls are the C library's own. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#define SEAM __attribute__((visibility("default")))
#define INTERNAL __attribute__((visibility("hidden")))

/* DriveFiles_posix.cpp: writes the native place of a drive path into out
   and answers out, or answers path itself. */
INTERNAL const char* simhost_drive_map(const char* path, char* out, size_t size);
INTERNAL void simhost_drive_note_write(const char* text, const char* native);
INTERNAL int simhost_drive_mode_writes(const char* mode);

enum { kPathBytes = 4096 };

#define MAP(var) \
    char var##_buffer[kPathBytes]; \
    const char* var##_native = simhost_drive_map(var, var##_buffer, sizeof var##_buffer)

static int FlagsWrite(int flags) { return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0; }
static int NeedsMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

static void NoteIf(int wrote, const char* text, const char* native) {
    if (wrote) simhost_drive_note_write(text, native);
}

/* --- Opening files */

SEAM FILE* __wrap_fopen(const char* path, const char* mode) {
    MAP(path);
    FILE* file = fopen(path_native, mode);
    NoteIf(file != NULL && simhost_drive_mode_writes(mode), path, path_native);
    return file;
}

SEAM int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (NeedsMode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = (mode_t)va_arg(arguments, int);
        va_end(arguments);
    }
    MAP(path);
    int fd = open(path_native, flags, mode);
    /* An unnamed temporary file is no file of the drive until it is linked. */
    NoteIf(fd >= 0 && FlagsWrite(flags) && (flags & O_TMPFILE) != O_TMPFILE, path, path_native);
    return fd;
}

/* --- Naming and removing */

SEAM int __wrap_rename(const char* from, const char* to) {
    MAP(from);
    MAP(to);
    int result = rename(from_native, to_native);
    NoteIf(result == 0, to, to_native);
    return result;
}

SEAM int __wrap_unlink(const char* path) {
    MAP(path);
    return unlink(path_native);
}

/* Names relative to an opened folder are in that folder already; only an
   absolute one can name the drive. */
SEAM int __wrap_unlinkat(int folder, const char* path, int flags) {
    MAP(path);
    return unlinkat(folder, path_native, flags);
}

/* --- Asking about places */

SEAM int __wrap_stat(const char* path, struct stat* buffer) {
    MAP(path);
    return stat(path_native, buffer);
}

SEAM int __wrap_fstatat(int folder, const char* path, struct stat* buffer, int flags) {
    MAP(path);
    return fstatat(folder, path_native, buffer, flags);
}

/* --- Listing folders */

SEAM DIR* __wrap_opendir(const char* path) {
    MAP(path);
    return opendir(path_native);
}

/* The answer is native: what the plug-in builds on it needs no more mapping. */
SEAM char* __wrap_realpath(const char* path, char* resolved) {
    MAP(path);
    return realpath(path_native, resolved);
}

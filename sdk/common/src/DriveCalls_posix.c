/* The C library calls of the simulated machine (see simhost/DriveFiles.h):
   each one maps a "C:\..." or "C:/..." path to the drive's root and then
   calls the real one. They are exported from the host's executable, so a
   plug-in loaded later binds to them before the C library. The real calls
   are looked up at load time (a forked child must not take the loader's
   lock), or at first use when that comes earlier. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#define EXPORTED __attribute__((visibility("default")))

/* DriveFiles_posix.cpp: writes the native place of a drive path into out
   and answers out, or answers path itself. */
const char* simhost_drive_map(const char* path, char* out, size_t size);
void simhost_drive_note_write(const char* text, const char* native);

enum { kPathBytes = 4096 };

/* Referenced by DriveMapping, so that every host executable links this file. */
void simhost_drive_calls_linked(void) {}

#define REAL(name) real_##name
#define DECLARE_REAL(ret, name, params) static ret(*REAL(name)) params

DECLARE_REAL(FILE*, fopen, (const char*, const char*));
DECLARE_REAL(FILE*, fopen64, (const char*, const char*));
DECLARE_REAL(FILE*, freopen, (const char*, const char*, FILE*));
DECLARE_REAL(FILE*, freopen64, (const char*, const char*, FILE*));
DECLARE_REAL(int, open, (const char*, int, ...));
DECLARE_REAL(int, open64, (const char*, int, ...));
DECLARE_REAL(int, __open_2, (const char*, int));
DECLARE_REAL(int, __open64_2, (const char*, int));
DECLARE_REAL(int, openat, (int, const char*, int, ...));
DECLARE_REAL(int, openat64, (int, const char*, int, ...));
DECLARE_REAL(int, creat, (const char*, mode_t));
DECLARE_REAL(int, creat64, (const char*, mode_t));
DECLARE_REAL(int, mkstemp, (char*));
DECLARE_REAL(int, mkostemp, (char*, int));
DECLARE_REAL(int, rename, (const char*, const char*));
DECLARE_REAL(int, renameat, (int, const char*, int, const char*));
DECLARE_REAL(int, renameat2, (int, const char*, int, const char*, unsigned));
DECLARE_REAL(int, remove, (const char*));
DECLARE_REAL(int, unlink, (const char*));
DECLARE_REAL(int, unlinkat, (int, const char*, int));
DECLARE_REAL(int, mkdir, (const char*, mode_t));
DECLARE_REAL(int, mkdirat, (int, const char*, mode_t));
DECLARE_REAL(int, rmdir, (const char*));
DECLARE_REAL(int, stat, (const char*, struct stat*));
DECLARE_REAL(int, stat64, (const char*, struct stat64*));
DECLARE_REAL(int, lstat, (const char*, struct stat*));
DECLARE_REAL(int, lstat64, (const char*, struct stat64*));
DECLARE_REAL(int, fstatat, (int, const char*, struct stat*, int));
DECLARE_REAL(int, fstatat64, (int, const char*, struct stat64*, int));
DECLARE_REAL(int, statx, (int, const char*, int, unsigned, struct statx*));
DECLARE_REAL(int, access, (const char*, int));
DECLARE_REAL(int, faccessat, (int, const char*, int, int));
DECLARE_REAL(DIR*, opendir, (const char*));
DECLARE_REAL(char*, realpath, (const char*, char*));
DECLARE_REAL(int, truncate, (const char*, off_t));
DECLARE_REAL(int, truncate64, (const char*, off64_t));
DECLARE_REAL(int, chmod, (const char*, mode_t));
DECLARE_REAL(int, fchmodat, (int, const char*, mode_t, int));
DECLARE_REAL(int, utimensat, (int, const char*, const struct timespec*, int));
DECLARE_REAL(int, statvfs, (const char*, struct statvfs*));
DECLARE_REAL(int, statvfs64, (const char*, struct statvfs64*));
DECLARE_REAL(ssize_t, readlink, (const char*, char*, size_t));
DECLARE_REAL(int, link, (const char*, const char*));
DECLARE_REAL(int, symlink, (const char*, const char*));

#define FIND(name) REAL(name) = (__typeof__(REAL(name)))dlsym(RTLD_NEXT, #name)
/* Shared libraries' own initialisers may open files before ours has run. */
static void* Found(void** slot, const char* name) {
    if (*slot == NULL) *slot = dlsym(RTLD_NEXT, name);
    return *slot;
}
#define USE(name) ((__typeof__(REAL(name)))Found((void**)&REAL(name), #name))

__attribute__((constructor)) static void FindRealCalls(void) {
    FIND(fopen); FIND(fopen64); FIND(freopen); FIND(freopen64);
    FIND(open); FIND(open64); FIND(__open_2); FIND(__open64_2); FIND(openat); FIND(openat64);
    FIND(creat); FIND(creat64); FIND(mkstemp); FIND(mkostemp);
    FIND(rename); FIND(renameat); FIND(renameat2); FIND(remove); FIND(unlink); FIND(unlinkat);
    FIND(mkdir); FIND(mkdirat); FIND(rmdir);
    FIND(stat); FIND(stat64); FIND(lstat); FIND(lstat64); FIND(fstatat); FIND(fstatat64); FIND(statx);
    FIND(access); FIND(faccessat); FIND(opendir); FIND(realpath);
    FIND(truncate); FIND(truncate64); FIND(chmod); FIND(fchmodat); FIND(utimensat);
    FIND(statvfs); FIND(statvfs64); FIND(readlink); FIND(link); FIND(symlink);
}

#define MAP(var) \
    char var##_buffer[kPathBytes]; \
    const char* var##_native = simhost_drive_map(var, var##_buffer, sizeof var##_buffer)

static int ModeWrites(const char* mode) { return mode != NULL && strpbrk(mode, "wa+") != NULL; }
static int FlagsWrite(int flags) { return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0; }
static int NeedsMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

static void NoteIf(int wrote, const char* text, const char* native) {
    if (wrote) simhost_drive_note_write(text, native);
}

/* --- Opening files */

EXPORTED FILE* fopen(const char* path, const char* mode) {
    MAP(path);
    FILE* file = USE(fopen)(path_native, mode);
    NoteIf(file != NULL && ModeWrites(mode), path, path_native);
    return file;
}
EXPORTED FILE* fopen64(const char* path, const char* mode) {
    MAP(path);
    FILE* file = USE(fopen64)(path_native, mode);
    NoteIf(file != NULL && ModeWrites(mode), path, path_native);
    return file;
}
EXPORTED FILE* freopen(const char* path, const char* mode, FILE* stream) {
    if (path == NULL) return USE(freopen)(path, mode, stream);
    MAP(path);
    FILE* file = USE(freopen)(path_native, mode, stream);
    NoteIf(file != NULL && ModeWrites(mode), path, path_native);
    return file;
}
EXPORTED FILE* freopen64(const char* path, const char* mode, FILE* stream) {
    if (path == NULL) return USE(freopen64)(path, mode, stream);
    MAP(path);
    FILE* file = USE(freopen64)(path_native, mode, stream);
    NoteIf(file != NULL && ModeWrites(mode), path, path_native);
    return file;
}

#define OPEN_BODY(call)                                    \
    mode_t mode = 0;                                       \
    if (NeedsMode(flags)) {                                \
        va_list arguments;                                 \
        va_start(arguments, flags);                        \
        mode = (mode_t)va_arg(arguments, int);             \
        va_end(arguments);                                 \
    }                                                      \
    MAP(path);                                             \
    int fd = call;                                         \
    NoteIf(fd >= 0 && FlagsWrite(flags) && (flags & O_TMPFILE) != O_TMPFILE, path, path_native); \
    return fd

EXPORTED int open(const char* path, int flags, ...) { OPEN_BODY(USE(open)(path_native, flags, mode)); }
EXPORTED int open64(const char* path, int flags, ...) { OPEN_BODY(USE(open64)(path_native, flags, mode)); }
EXPORTED int openat(int dir, const char* path, int flags, ...) { OPEN_BODY(USE(openat)(dir, path_native, flags, mode)); }
EXPORTED int openat64(int dir, const char* path, int flags, ...) {
    OPEN_BODY(USE(openat64)(dir, path_native, flags, mode));
}
EXPORTED int __open_2(const char* path, int flags) {
    MAP(path);
    int fd = USE(__open_2)(path_native, flags);
    NoteIf(fd >= 0 && FlagsWrite(flags), path, path_native);
    return fd;
}
EXPORTED int __open64_2(const char* path, int flags) {
    MAP(path);
    int fd = USE(__open64_2)(path_native, flags);
    NoteIf(fd >= 0 && FlagsWrite(flags), path, path_native);
    return fd;
}
EXPORTED int creat(const char* path, mode_t mode) {
    MAP(path);
    int fd = USE(creat)(path_native, mode);
    NoteIf(fd >= 0, path, path_native);
    return fd;
}
EXPORTED int creat64(const char* path, mode_t mode) {
    MAP(path);
    int fd = USE(creat64)(path_native, mode);
    NoteIf(fd >= 0, path, path_native);
    return fd;
}

/* The template's Xs are filled in the caller's own text too. */
static int MakeTemporary(char* template, int flags, int withFlags) {
    MAP(template);
    if (template_native == template)
        return withFlags ? USE(mkostemp)(template, flags) : USE(mkstemp)(template);
    char* native = template_buffer;
    int fd = withFlags ? USE(mkostemp)(native, flags) : USE(mkstemp)(native);
    if (fd >= 0) {
        size_t ours = strlen(template), theirs = strlen(native), tail = ours < 6 ? ours : 6;
        if (theirs >= tail) memcpy(template + ours - tail, native + theirs - tail, tail);
        simhost_drive_note_write(template, native);
    }
    return fd;
}
EXPORTED int mkstemp(char* template) { return MakeTemporary(template, 0, 0); }
EXPORTED int mkostemp(char* template, int flags) { return MakeTemporary(template, flags, 1); }

/* --- Naming, removing and making */

EXPORTED int rename(const char* from, const char* to) {
    MAP(from);
    MAP(to);
    int result = USE(rename)(from_native, to_native);
    NoteIf(result == 0, to, to_native);
    return result;
}
EXPORTED int renameat(int fromDir, const char* from, int toDir, const char* to) {
    MAP(from);
    MAP(to);
    int result = USE(renameat)(fromDir, from_native, toDir, to_native);
    NoteIf(result == 0, to, to_native);
    return result;
}
EXPORTED int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    MAP(from);
    MAP(to);
    int result = USE(renameat2)(fromDir, from_native, toDir, to_native, flags);
    NoteIf(result == 0, to, to_native);
    return result;
}
EXPORTED int link(const char* from, const char* to) {
    MAP(from);
    MAP(to);
    int result = USE(link)(from_native, to_native);
    NoteIf(result == 0, to, to_native);
    return result;
}
/* The link's content is a text, not a place. */
EXPORTED int symlink(const char* target, const char* path) { MAP(path); return USE(symlink)(target, path_native); }

EXPORTED int remove(const char* path) { MAP(path); return USE(remove)(path_native); }
EXPORTED int unlink(const char* path) { MAP(path); return USE(unlink)(path_native); }
EXPORTED int unlinkat(int dir, const char* path, int flags) { MAP(path); return USE(unlinkat)(dir, path_native, flags); }
EXPORTED int mkdir(const char* path, mode_t mode) { MAP(path); return USE(mkdir)(path_native, mode); }
EXPORTED int mkdirat(int dir, const char* path, mode_t mode) { MAP(path); return USE(mkdirat)(dir, path_native, mode); }
EXPORTED int rmdir(const char* path) { MAP(path); return USE(rmdir)(path_native); }
EXPORTED int truncate(const char* path, off_t length) { MAP(path); return USE(truncate)(path_native, length); }
EXPORTED int truncate64(const char* path, off64_t length) { MAP(path); return USE(truncate64)(path_native, length); }
EXPORTED int chmod(const char* path, mode_t mode) { MAP(path); return USE(chmod)(path_native, mode); }
EXPORTED int fchmodat(int dir, const char* path, mode_t mode, int flags) {
    MAP(path);
    return USE(fchmodat)(dir, path_native, mode, flags);
}
EXPORTED int utimensat(int dir, const char* path, const struct timespec times[2], int flags) {
    MAP(path);
    return USE(utimensat)(dir, path_native, times, flags);
}

/* --- Asking about places */

EXPORTED int stat(const char* path, struct stat* buffer) { MAP(path); return USE(stat)(path_native, buffer); }
EXPORTED int stat64(const char* path, struct stat64* buffer) { MAP(path); return USE(stat64)(path_native, buffer); }
EXPORTED int lstat(const char* path, struct stat* buffer) { MAP(path); return USE(lstat)(path_native, buffer); }
EXPORTED int lstat64(const char* path, struct stat64* buffer) { MAP(path); return USE(lstat64)(path_native, buffer); }
EXPORTED int fstatat(int dir, const char* path, struct stat* buffer, int flags) {
    MAP(path);
    return USE(fstatat)(dir, path_native, buffer, flags);
}
EXPORTED int fstatat64(int dir, const char* path, struct stat64* buffer, int flags) {
    MAP(path);
    return USE(fstatat64)(dir, path_native, buffer, flags);
}
EXPORTED int statx(int dir, const char* path, int flags, unsigned mask, struct statx* buffer) {
    MAP(path);
    return USE(statx)(dir, path_native, flags, mask, buffer);
}
EXPORTED int access(const char* path, int how) { MAP(path); return USE(access)(path_native, how); }
EXPORTED int faccessat(int dir, const char* path, int how, int flags) {
    MAP(path);
    return USE(faccessat)(dir, path_native, how, flags);
}
EXPORTED DIR* opendir(const char* path) { MAP(path); return USE(opendir)(path_native); }
EXPORTED char* realpath(const char* path, char* resolved) {
    MAP(path);
    return USE(realpath)(path_native, resolved);
}
EXPORTED int statvfs(const char* path, struct statvfs* buffer) { MAP(path); return USE(statvfs)(path_native, buffer); }
EXPORTED int statvfs64(const char* path, struct statvfs64* buffer) {
    MAP(path);
    return USE(statvfs64)(path_native, buffer);
}
EXPORTED ssize_t readlink(const char* path, char* buffer, size_t size) {
    MAP(path);
    return USE(readlink)(path_native, buffer, size);
}

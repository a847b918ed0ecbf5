# Fails when the library imports a C library call that names a file or
# folder and is not among the simulated machine's mapped calls:
#   cmake -DLIBRARY=<file> -DMAPPED=<DriveCalls.txt> -P CheckDriveCalls.cmake
cmake_minimum_required(VERSION 3.25)

# The glibc calls that take a path (POSIX, C and GNU), wider than what is mapped.
set(path_calls
    access acct chdir chmod chown chroot creat creat64 eaccess euidaccess execv execve execvp
    faccessat fchmodat fchownat fopen fopen64 freopen freopen64 fstatat fstatat64 ftw ftw64
    getxattr glob glob64 lchown lgetxattr link linkat listxattr lstat lstat64 mkdir mkdirat
    mkdtemp mkfifo mkfifoat mknod mknodat mkostemp mkostemps mkstemp mkstemps mktemp nftw
    nftw64 open open64 __open_2 __open64_2 openat openat64 __openat_2 opendir pathconf
    readlink readlinkat realpath remove removexattr rename renameat renameat2 rmdir
    scandir scandir64 setxattr stat stat64 statfs statfs64 statvfs statvfs64 statx
    symlink symlinkat tempnam tmpnam truncate truncate64 unlink unlinkat utime utimensat
    utimes __xstat __xstat64 __lxstat __lxstat64 __fxstatat __fxstatat64)

execute_process(COMMAND nm -D --undefined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY} (${result}): ${errors}")
endif()
file(STRINGS ${MAPPED} mapped)

string(REGEX MATCHALL "[^\n]+" lines "${dump}")
set(missing "")
set(imported "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "[@ ].*" "" name "${line}")
    if(name IN_LIST path_calls)
        list(APPEND imported ${name})
        if(NOT name IN_LIST mapped)
            list(APPEND missing ${name})
        endif()
    endif()
endforeach()
if(missing)
    string(REPLACE ";" ", " missing "${missing}")
    message(FATAL_ERROR "${LIBRARY} names files with calls the simulated machine does not map: ${missing} "
                        "(add them to sdk/common/src/DriveCalls.txt and DriveCalls_posix.c)")
endif()
string(REPLACE ";" ", " imported "${imported}")
message(STATUS "${LIBRARY} names files only with mapped calls: ${imported}")

# Fails when a library names a file or folder in a way the drive seam does
# not cover: a path-naming C library call it imports itself (not through the
# seam's --wrap), or a libstdc++ file call made inside the shared libstdc++,
# where no --wrap reaches. With EVERY_CALL_USED, also when a call the seam
# covers is imported by none of the libraries (the seam covers exactly what
# the plug-ins use):
#   cmake -DLIBRARIES=<file>[|<file>...] -DMAPPED=<DriveCalls.txt> [-DEVERY_CALL_USED=ON]
#         -P CheckDriveCalls.cmake
cmake_minimum_required(VERSION 3.25)

# The glibc calls that take a path (POSIX, C and GNU), wider than what is covered.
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
# libstdc++'s file streams and std::filesystem, by their mangled names.
set(library_file_calls "St13basic_filebuf|St14basic_[io]fstream|St13basic_fstream|St10filesystem")

file(STRINGS ${MAPPED} mapped)
string(REPLACE "|" ";" libraries "${LIBRARIES}")
set(problems "")
set(wrapped_somewhere "")
foreach(library IN LISTS libraries)
    execute_process(COMMAND nm -D --undefined-only --format=posix ${library}
                    OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "nm failed on ${library} (${result}): ${errors}")
    endif()
    string(REGEX MATCHALL "[^\n]+" lines "${dump}")
    set(wrapped "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "[@ ].*" "" name "${line}")
        if(name MATCHES "^__wrap_(.+)$")
            list(APPEND wrapped ${CMAKE_MATCH_1})
            list(APPEND wrapped_somewhere ${CMAKE_MATCH_1})
        elseif(name IN_LIST path_calls)
            if(name IN_LIST mapped)
                list(APPEND problems "${library} calls ${name} past the seam (is it linked with simhost::drive_seam?)")
            else()
                list(APPEND problems "${library} names files with ${name}, which the seam does not cover (add it to sdk/common/src/DriveCalls.txt and DriveCalls_posix.c)")
            endif()
        elseif(name MATCHES "${library_file_calls}")
            list(APPEND problems "${library} names files inside the shared libstdc++ (${name}), out of the seam's reach (link libstdc++ statically, as the Archicad add-on does)")
        endif()
    endforeach()
    string(REPLACE ";" ", " wrapped "${wrapped}")
    message(STATUS "${library} reaches the seam with: ${wrapped}")
endforeach()
if(EVERY_CALL_USED)
    foreach(call IN LISTS mapped)
        if(NOT call IN_LIST wrapped_somewhere)
            list(APPEND problems "the seam covers ${call}, which no plug-in imports (remove it from DriveCalls.txt)")
        endif()
    endforeach()
endif()
if(problems)
    string(REPLACE ";" "\n  " problems "${problems}")
    message(FATAL_ERROR "the drive seam does not fit the plug-ins:\n  ${problems}")
endif()

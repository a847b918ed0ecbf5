# Fails when an executable that hosts a plug-in exports a symbol of its own:
# a strong function or object (nm types T, D, R). What the toolchain exports
# for the shared C++ library (vague linkage W, V, u; copy relocations B) is
# no call a plug-in could bind to in place of the C library's.
#   cmake -DEXECUTABLE=<file> -P CheckHostExports.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND nm -D --defined-only --format=posix ${EXECUTABLE}
                OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${EXECUTABLE} (${result}): ${errors}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${dump}")
set(own "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) [TDR] ")
        list(APPEND own ${CMAKE_MATCH_1})
    endif()
endforeach()
if(own)
    string(REPLACE ";" ", " own "${own}")
    message(FATAL_ERROR "${EXECUTABLE} exports its own ${own}: a plug-in would bind to them")
endif()
message(STATUS "${EXECUTABLE} exports nothing of its own")

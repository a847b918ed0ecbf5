# Fails unless the shared library defines exactly the expected dynamic
# symbols, no more, no fewer:
#   cmake -DNM=<nm> -DLIBRARY=<so> -DEXPECTED=<name,name,...> -P CheckElfExports.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} -D ${LIBRARY} failed (${result}): ${errors}")
endif()

# One "name type value size" line per symbol.
set(exported "")
string(REGEX MATCHALL "[^\n]+" lines "${dump}")
foreach(line IN LISTS lines)
    string(REGEX REPLACE " .*" "" name "${line}")
    list(APPEND exported "${name}")
endforeach()

string(REPLACE "," ";" expected "${EXPECTED}")
list(SORT expected)
list(SORT exported)
if(NOT exported STREQUAL expected)
    string(REPLACE ";" ", " exported "${exported}")
    string(REPLACE ";" ", " expected "${expected}")
    message(FATAL_ERROR "${LIBRARY} exports [${exported}], expected exactly [${expected}]")
endif()
message(STATUS "${LIBRARY} exports exactly ${EXPECTED}")

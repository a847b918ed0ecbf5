# Fails unless the library exports exactly the expected names, no more, no
# fewer. Reads a Windows DLL with objdump -p and an ELF shared library with
# nm -D:
#   cmake -DTOOL=<objdump|nm> -DFORMAT=<pe|elf> -DLIBRARY=<file>
#         -DEXPECTED=<name,name,...> -P CheckExports.cmake
cmake_minimum_required(VERSION 3.25)

if(FORMAT STREQUAL "pe")
    set(command ${TOOL} -p ${LIBRARY})
else()
    set(command ${TOOL} -D --defined-only --format=posix ${LIBRARY})
endif()
execute_process(COMMAND ${command} OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${command} failed (${result}): ${errors}")
endif()

set(exported "")
if(FORMAT STREQUAL "pe")
    # The export names follow this heading, one "[ ordinal] name" line each,
    # up to the next empty line.
    string(FIND "${dump}" "[Ordinal/Name Pointer] Table" start)
    if(NOT start EQUAL -1)
        string(SUBSTRING "${dump}" ${start} -1 table)
        string(FIND "${table}" "\n\n" end)
        string(SUBSTRING "${table}" 0 ${end} table)
        string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")
        foreach(entry IN LISTS entries)
            string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${entry}")
            list(APPEND exported "${name}")
        endforeach()
    endif()
else()
    # One "name type value size" line per symbol.
    string(REGEX MATCHALL "[^\n]+" lines "${dump}")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE " .*" "" name "${line}")
        list(APPEND exported "${name}")
    endforeach()
endif()

string(REPLACE "," ";" expected "${EXPECTED}")
list(SORT expected)
list(SORT exported)
if(NOT exported STREQUAL expected)
    string(REPLACE ";" ", " exported "${exported}")
    string(REPLACE ";" ", " expected "${expected}")
    message(FATAL_ERROR "${LIBRARY} exports [${exported}], expected exactly [${expected}]")
endif()
message(STATUS "${LIBRARY} exports exactly ${EXPECTED}")

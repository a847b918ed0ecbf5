# Fails unless the DLL exports exactly the expected names, no more, no fewer:
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<dll> -DEXPECTED=<name,name,...> -P CheckExports.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY}
                OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed (${result}): ${errors}")
endif()

# The export names follow this heading, one "[ ordinal] name" line each, up
# to the next empty line.
set(exported "")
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

string(REPLACE "," ";" expected "${EXPECTED}")
list(SORT expected)
list(SORT exported)
if(NOT exported STREQUAL expected)
    string(REPLACE ";" ", " exported "${exported}")
    string(REPLACE ";" ", " expected "${expected}")
    message(FATAL_ERROR "${LIBRARY} exports [${exported}], expected exactly [${expected}]")
endif()
message(STATUS "${LIBRARY} exports exactly ${EXPECTED}")

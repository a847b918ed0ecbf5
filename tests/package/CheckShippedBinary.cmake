# Fails unless a shipped binary holds no debug information, names its
# symbols file in a GNU debuglink whose CRC is that file's, and the symbols
# file holds the debug information. With RELATIVE_RUNPATH, every RPATH or
# RUNPATH entry must start at $ORIGIN, so that the unpacked folder can lie
# anywhere.
#   cmake -DOBJDUMP=<objdump> -DBINARY=<file> -DSYMBOLS=<file.debug>
#         [-DRELATIVE_RUNPATH=ON] -DSCRATCH=<folder> -P CheckShippedBinary.cmake
cmake_minimum_required(VERSION 3.25)

function(sections file out)
    execute_process(COMMAND "${OBJDUMP}" -h "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "objdump -h ${file} failed: ${errors}")
    endif()
    # "  <index> <name> <size> ..." lines.
    string(REGEX MATCHALL "\n +[0-9]+ [^ \n]+" lines "${dump}")
    set(names "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^\n +[0-9]+ " "" name "${line}")
        list(APPEND names "${name}")
    endforeach()
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

get_filename_component(name "${BINARY}" NAME)
sections("${BINARY}" shipped)
foreach(section IN LISTS shipped)
    if(section MATCHES "^\\.z?debug")
        message(FATAL_ERROR "${name} still holds debug section ${section}")
    endif()
endforeach()
if(NOT ".gnu_debuglink" IN_LIST shipped)
    message(FATAL_ERROR "${name} has no .gnu_debuglink")
endif()

# The link: the symbols file's name, zero-padded to a multiple of 4 bytes,
# then its CRC-32 as a 32-bit little-endian number.
execute_process(COMMAND "${OBJDUMP}" -s -j .gnu_debuglink "${BINARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)
# The dump's character column may show a ";", which would split a line here.
string(REPLACE ";" "." dump "${dump}")
string(REGEX MATCHALL "\n [0-9a-f]+ [^\n]+" lines "${dump}")
set(hex "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n [0-9a-f]+ " "" line "${line}")
    string(SUBSTRING "${line}" 0 35 words)
    string(REPLACE " " "" words "${words}")
    string(APPEND hex "${words}")
endforeach()
string(LENGTH "${hex}" length)
if(length LESS 16)
    message(FATAL_ERROR "${name}: unreadable .gnu_debuglink [${dump}]")
endif()
math(EXPR name_length "${length} - 8")
string(SUBSTRING "${hex}" ${name_length} 8 crc_le)
string(SUBSTRING "${hex}" 0 ${name_length} name_hex)
string(REGEX REPLACE "(00)+$" "" name_hex "${name_hex}")
# Names here are ASCII: turn the hex digits back into characters.
set(linked "")
string(LENGTH "${name_hex}" name_hex_length)
math(EXPR last "${name_hex_length} - 2")
foreach(at RANGE 0 ${last} 2)
    string(SUBSTRING "${name_hex}" ${at} 2 byte)
    math(EXPR code "0x${byte}")
    string(ASCII ${code} character)
    string(APPEND linked "${character}")
endforeach()
get_filename_component(symbols_name "${SYMBOLS}" NAME)
if(NOT linked STREQUAL symbols_name)
    message(FATAL_ERROR "${name} links to \"${linked}\", its symbols file is ${symbols_name}")
endif()

# A gzip stream ends with the CRC-32 of its data (RFC 1952), the same
# CRC-32 a debuglink records.
file(MAKE_DIRECTORY "${SCRATCH}")
set(gzip "${SCRATCH}/${symbols_name}.gz")
file(ARCHIVE_CREATE OUTPUT "${gzip}" PATHS "${SYMBOLS}" FORMAT raw COMPRESSION GZip)
file(SIZE "${gzip}" size)
math(EXPR at "${size} - 8")
file(READ "${gzip}" crc_of_file OFFSET ${at} LIMIT 4 HEX)
file(REMOVE "${gzip}")
if(NOT crc_of_file STREQUAL crc_le)
    message(FATAL_ERROR "${name}: debuglink CRC (little-endian) ${crc_le}, ${symbols_name} has ${crc_of_file}")
endif()

sections("${SYMBOLS}" kept)
if(NOT ".debug_info" IN_LIST kept)
    message(FATAL_ERROR "${symbols_name} holds no .debug_info")
endif()

if(RELATIVE_RUNPATH)
    execute_process(COMMAND "${OBJDUMP}" -p "${BINARY}" OUTPUT_VARIABLE dump)
    string(REGEX MATCHALL "\n +(RPATH|RUNPATH) +[^\n]+" entries "${dump}")
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE "^\n +(RPATH|RUNPATH) +" "" paths "${entry}")
        string(REPLACE ":" ";" paths "${paths}")
        foreach(path IN LISTS paths)
            if(NOT path MATCHES "^\\$ORIGIN(/|$)")
                message(FATAL_ERROR "${name} finds libraries at ${path}, outside its unpacked folder")
            endif()
        endforeach()
    endforeach()
endif()
message(STATUS "${name}: stripped, linked to ${symbols_name} (CRC ${crc_le})")

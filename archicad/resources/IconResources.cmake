# Writes the Windows icon resources of Tavro.apx from the ICON and GROUP_ICON
# lines of the add-on's resource file, so that the library's file icon is
# made of exactly the images that file lists, under the same ids:
#   cmake -DGRC=<Tavro.grc> [-DICON_BASE=<folder>] -DOUTPUT=<file to include in the .rc>
#         -P IconResources.cmake
# Icon files are relative to ICON_BASE, by default the folder of GRC.
#
# ICON <id> "<file>" names an 8-bit RGBA PNG, stored as it is, or a 32-bit
# bottom-up BMP, stored as an icon bitmap: its header with the height doubled
# for the AND mask after the pixels (all clear: the alpha channel decides).
# GROUP_ICON <id> <icon ids...> becomes the icon directory. Resource data
# blocks hold 16-bit words unless a number ends in L (32 bits).

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${GRC}" lines REGEX "^(ICON|GROUP_ICON) ")
if(DEFINED ICON_BASE)
    set(base "${ICON_BASE}")
else()
    get_filename_component(base "${GRC}" DIRECTORY)
endif()

# An unsigned number stored in the file at offset (size bytes; little-endian
# unless BIG is given).
function(read_number path offset size out)
    file(READ "${path}" hex OFFSET ${offset} LIMIT ${size} HEX)
    if(NOT ARGN STREQUAL "BIG")
        string(REGEX REPLACE "^(..)(..)(..)(..)$" "\\4\\3\\2\\1" hex "${hex}")
        string(REGEX REPLACE "^(..)(..)$" "\\2\\1" hex "${hex}")
    endif()
    math(EXPR value "0x${hex}")
    set(${out} ${value} PARENT_SCOPE)
endfunction()

set(text "// Made by the build from ${GRC}.\n")
foreach(line IN LISTS lines)
    if(line MATCHES "^ICON ([0-9]+) \"([^\"]+)\"$")
        set(id ${CMAKE_MATCH_1})
        set(path "${base}/${CMAKE_MATCH_2}")
        if(NOT EXISTS "${path}")
            message(FATAL_ERROR "ICON ${id}: ${path} is missing")
        endif()
        file(READ "${path}" signature LIMIT 2)
        if(signature STREQUAL "BM")
            read_number("${path}" 10 4 pixels_at)
            read_number("${path}" 14 4 header_size)
            read_number("${path}" 18 4 width)
            read_number("${path}" 22 4 height)
            read_number("${path}" 28 2 depth)
            read_number("${path}" 30 4 compression)
            if(NOT header_size EQUAL 40 OR NOT depth EQUAL 32 OR NOT compression EQUAL 0 OR height GREATER 2147483647)
                message(FATAL_ERROR "ICON ${id}: ${path} is no uncompressed 32-bit bottom-up bitmap")
            endif()
            math(EXPR pixel_bytes "${width} * ${height} * 4")
            math(EXPR mask_bytes "(${width} + 31) / 32 * 4 * ${height}")
            math(EXPR image_bytes "${pixel_bytes} + ${mask_bytes}")
            math(EXPR bytes "40 + ${image_bytes}")
            math(EXPR double_height "2 * ${height}")
            file(READ "${path}" pixels OFFSET ${pixels_at} LIMIT ${pixel_bytes} HEX)
            string(LENGTH "${pixels}" read_length)
            math(EXPR read_bytes "${read_length} / 2")
            if(NOT read_bytes EQUAL pixel_bytes)
                message(FATAL_ERROR "ICON ${id}: ${path} holds fewer pixels than its header says")
            endif()
            string(REGEX REPLACE "(..)(..)" "0x\\2\\1," pixels "${pixels}")
            string(REPEAT "0x....," 32 line_of_words)  # CMake's expressions know no {32}
            string(REGEX REPLACE "(${line_of_words})" "\\1\n" pixels "${pixels}")
            math(EXPR mask_lines "${mask_bytes} / 2 / 32")
            math(EXPR mask_rest "${mask_bytes} / 2 % 32")
            string(REPEAT "0," 32 line_of_zeros)
            string(REPEAT "${line_of_zeros}\n" ${mask_lines} mask)
            string(REPEAT "0," ${mask_rest} mask_end)
            string(APPEND mask "${mask_end}")
            string(APPEND text "${id} 3 BEGIN\n"
                "40L, ${width}L, ${double_height}L, 1, 32, 0L, ${image_bytes}L, 0L, 0L, 0L, 0L,\n"
                "${pixels}\n${mask}END\n")
        else()
            file(READ "${path}" png_signature LIMIT 8 HEX)
            if(NOT png_signature STREQUAL "89504e470d0a1a0a")
                message(FATAL_ERROR "ICON ${id}: ${path} is neither a PNG nor a bitmap")
            endif()
            read_number("${path}" 16 4 width BIG)
            read_number("${path}" 20 4 height BIG)
            read_number("${path}" 24 1 bit_depth)
            read_number("${path}" 25 1 color_type)
            if(NOT bit_depth EQUAL 8 OR NOT color_type EQUAL 6)
                message(FATAL_ERROR "ICON ${id}: ${path} is no 8-bit RGBA PNG")
            endif()
            file(SIZE "${path}" bytes)
            string(APPEND text "${id} 3 \"${path}\"\n")
        endif()
        # Directory entry: width and height in one byte each (0 means 256 or more).
        set(size_of_${id} ${width} ${height} ${bytes})
    elseif(line MATCHES "^GROUP_ICON ([0-9]+)(( [0-9]+)+)$")
        set(group ${CMAKE_MATCH_1})
        string(STRIP "${CMAKE_MATCH_2}" members)
        string(REPLACE " " ";" members "${members}")
    else()
        message(FATAL_ERROR "Unreadable icon line in ${GRC}: ${line}")
    endif()
endforeach()

if(NOT DEFINED group)
    message(FATAL_ERROR "${GRC} has no GROUP_ICON")
endif()
list(LENGTH members count)
string(APPEND text "${group} 14 BEGIN\n0, 1, ${count},\n")
foreach(id IN LISTS members)
    if(NOT DEFINED size_of_${id})
        message(FATAL_ERROR "GROUP_ICON ${group} lists ICON ${id}, which ${GRC} does not define")
    endif()
    list(GET size_of_${id} 0 width)
    list(GET size_of_${id} 1 height)
    list(GET size_of_${id} 2 bytes)
    math(EXPR dimensions "${width} % 256 + ${height} % 256 * 256")
    string(APPEND text "${dimensions}, 0, 1, 32, ${bytes}L, ${id},\n")
endforeach()
string(APPEND text "END\n")
file(WRITE "${OUTPUT}" "${text}")

# The build's stand-in for the kit's resource converter: the preprocessed
# resource sources become the text the host's resource manager reads, and on
# Windows the resource script that compiles that text and the files its
# 'DATA' resources name into the library.
#   cmake -DSOURCES=<a.grc.i|b.grc.i> -DDATA_FOLDER=<folder> -DOUTPUT=<Tavro.grc>
#         [-DRC_OUTPUT=<Tavro.grc.rc2>] -P ConvertResources.cmake
# A 'DATA' resource names its file in quotes; the file lies in DATA_FOLDER.

cmake_minimum_required(VERSION 3.25)

set(text "")
string(REPLACE "|" ";" SOURCES "${SOURCES}")
foreach(source IN LISTS SOURCES)
    file(READ "${source}" part)
    string(APPEND text "${part}\n")
endforeach()
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

if(DEFINED RC_OUTPUT)
    set(rc "// Made by the build from the add-on's resource sources.\nTAVRO_GRC RCDATA \"${OUTPUT}\"\n")
    string(REGEX MATCHALL "'DATA'[ \t\r\n]+[0-9]+[^{]*{[ \t\r\n]*\"[^\"]+\"" entries "${text}")
    foreach(entry IN LISTS entries)
        string(REGEX MATCH "'DATA'[ \t\r\n]+([0-9]+)[^{]*{[ \t\r\n]*\"([^\"]+)\"" _ "${entry}")
        set(file "${DATA_FOLDER}/${CMAKE_MATCH_2}")
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR "'DATA' ${CMAKE_MATCH_1}: ${file} is missing")
        endif()
        string(APPEND rc "TAVRO_DATA_${CMAKE_MATCH_1} RCDATA \"${file}\"\n")
    endforeach()
    file(WRITE "${RC_OUTPUT}.new" "${rc}")
    file(COPY_FILE "${RC_OUTPUT}.new" "${RC_OUTPUT}" ONLY_IF_DIFFERENT)
    file(REMOVE "${RC_OUTPUT}.new")
endif()

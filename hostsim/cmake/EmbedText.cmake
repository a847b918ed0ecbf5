# cmake -DINPUT=file -DOUTPUT=header -DNAME=identifier -P EmbedText.cmake
# Writes the file's text as a C++ raw string constant.
file(READ "${INPUT}" text)
string(FIND "${text}" ")tavro_embedded\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} holds the raw string's closing delimiter")
endif()
file(WRITE "${OUTPUT}.tmp"
    "#pragma once\n// Generated from ${INPUT}; edit that file.\n"
    "inline constexpr const char ${NAME}[] = R\"tavro_embedded(${text})tavro_embedded\";\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

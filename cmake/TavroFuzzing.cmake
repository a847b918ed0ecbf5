# The fuzz build (preset "fuzz"): clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. Everything is compiled with coverage for the
# fuzzer; only the fuzz targets link its main. Undefined behaviour stops the
# run like a crash, so the fuzzer keeps the input.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAVRO_BUILD_FUZZERS needs clang (cmake --preset fuzz)")
endif()
set(TAVRO_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(-fsanitize=fuzzer-no-link ${TAVRO_SANITIZERS})
add_link_options(${TAVRO_SANITIZERS})

# tavro_add_gtest(<target> SOURCES ... [LIBS ...] [LABELS <label>] [PROCESSORS <n>])
# Builds one GoogleTest program and registers it with CTest under one label
# (core, vectorworks, archicad, e2e, ...; `ctest -L <label>` picks a suite).
# Natively every test case becomes its own CTest test; on the MinGW leg the
# whole program is one CTest test run under Wine (each Wine start costs about
# a second) and also carries the label "wine". PROCESSORS tells CTest how
# many of its parallel slots one case takes (a browser session takes more).
include(GoogleTest)

# Every test runs with a UTF-8 locale: without one (a fresh container or CI
# root sets none) Wine cannot map non-ASCII file names. C.UTF-8 comes with
# libc-bin. Under Wine also no debug chatter and no Mono or Gecko prompts.
set(TAVRO_TEST_ENVIRONMENT "LC_ALL=C.UTF-8")
if(CMAKE_CROSSCOMPILING)
    list(APPEND TAVRO_TEST_ENVIRONMENT "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml=")
endif()

function(tavro_add_gtest target)
    cmake_parse_arguments(ARG "" "PROCESSORS" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
    # Discovered tests take a single label: a list does not survive the
    # discovery script.
    set(processors 1)
    if(ARG_PROCESSORS)
        set(processors ${ARG_PROCESSORS})
    endif()
    set(label unit)
    if(ARG_LABELS)
        list(GET ARG_LABELS 0 label)
    endif()
    if(CMAKE_CROSSCOMPILING)
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES LABELS "wine;${label}"
                             ENVIRONMENT "${TAVRO_TEST_ENVIRONMENT}")
    else()
        # Parameterised cases are named by their rows, not by their bytes.
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                             PROPERTIES LABELS ${label} PROCESSORS ${processors}
                                        ENVIRONMENT ${TAVRO_TEST_ENVIRONMENT})
    endif()
endfunction()

# tavro_target_path(<out-var> <target>)
# The path a test program uses to load a built library: as it is natively,
# through Wine's Z: drive (the build tree) on the MinGW leg.
function(tavro_target_path out target)
    if(CMAKE_CROSSCOMPILING)
        set(${out} "Z:$<TARGET_FILE:${target}>" PARENT_SCOPE)
    else()
        set(${out} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
    endif()
endfunction()

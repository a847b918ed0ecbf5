# Third-party libraries, as the same targets on both legs:
#   tavro::json   nlohmann JSON (header-only)
#   tavro::boost  Boost headers (base64 archive iterators)
#   GTest::gtest, GTest::gtest_main, GTest::gmock
# The Linux leg takes Debian's packages. The MinGW leg reuses the header-only
# libraries through a folder that exposes only them (adding /usr/include
# itself would pull glibc headers into a Windows build) and builds GoogleTest
# from Debian's sources.

if(NOT CMAKE_CROSSCOMPILING)
    find_package(nlohmann_json 3.11 REQUIRED)
    find_package(Boost 1.74 REQUIRED)
    add_library(tavro_json INTERFACE)
    target_link_libraries(tavro_json INTERFACE nlohmann_json::nlohmann_json)
    add_library(tavro_boost INTERFACE)
    target_link_libraries(tavro_boost INTERFACE Boost::headers)
    if(TAVRO_BUILD_TESTS)
        find_package(GTest REQUIRED)
    endif()
else()
    set(_host_headers ${CMAKE_BINARY_DIR}/host-headers)
    file(MAKE_DIRECTORY ${_host_headers})
    foreach(entry nlohmann boost)
        if(NOT EXISTS /usr/include/${entry})
            message(FATAL_ERROR "/usr/include/${entry} is missing: run scripts/install-deps.sh")
        endif()
        file(CREATE_LINK /usr/include/${entry} ${_host_headers}/${entry} SYMBOLIC)
    endforeach()
    add_library(tavro_json INTERFACE)
    target_include_directories(tavro_json SYSTEM INTERFACE ${_host_headers})
    add_library(tavro_boost INTERFACE)
    target_include_directories(tavro_boost SYSTEM INTERFACE ${_host_headers})

    if(TAVRO_BUILD_TESTS)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
        # GoogleTest's own build defines the GTest:: targets.
    endif()
endif()
add_library(tavro::json ALIAS tavro_json)
add_library(tavro::boost ALIAS tavro_boost)

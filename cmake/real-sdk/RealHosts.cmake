# The plug-ins for the real hosts, built with Visual Studio 2022 (x64)
# against the hosts' own SDKs: TavroPalette.vlb links the Vectorworks SDK's
# VWSDK.lib, Tavro.apx the Archicad kit's ACAP_STAT.lib and its modules'
# import libraries, with its resources compiled by the kit's own tools.
# TAVRO_REAL_SDK=ON (preset "realhosts") turns it on; without it nothing here
# is read. The include folders and defines are Settings.cmake's, which the
# clang check (scripts/check-real-sdk.sh) compiles with as well.
#
# Sets TAVRO_REAL_SDK_PARTS (the folders to build) and defines
#   tavro_real_sdk_plugin(<host> <target>)
# which the plug-ins' CMakeLists call in place of linking the stand-in SDKs.

if(NOT MSVC)
    message(FATAL_ERROR "TAVRO_REAL_SDK builds with Visual Studio only (cmake --preset realhosts on Windows)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Settings.cmake)

# The SDK folders: the cache, or else the environment at the first configure.
foreach(variable TAVRO_VWSDK_DIR TAVRO_ACDEVKIT_DIR)
    if(NOT ${variable} AND NOT "$ENV{${variable}}" STREQUAL "")
        set(${variable} "$ENV{${variable}}" CACHE PATH "" FORCE)
    endif()
    file(TO_CMAKE_PATH "${${variable}}" ${variable})
endforeach()

# Each host's toolset: Vectorworks 2025's SDK example builds with v143,
# Archicad 28 add-ons with v142 (Visual Studio 2022's "MSVC v142" component).
set(TAVRO_VW_PLATFORM_TOOLSET v143 CACHE STRING "Platform toolset of TavroPalette.vlb")
set(TAVRO_AC_PLATFORM_TOOLSET v142 CACHE STRING "Platform toolset of Tavro.apx")

set(TAVRO_REAL_SDK_PARTS "")
set(_tavro_real_libraries_vectorworks "")
set(_tavro_real_libraries_archicad "")
if(TAVRO_VWSDK_DIR)
    tavro_real_sdk_settings(vectorworks "${TAVRO_VWSDK_DIR}" _vw)
    set(_vw_lib ${TAVRO_VWSDK_DIR}/SDKLib/LibWin/Release)
    if(_vw_MISSING)
        message(FATAL_ERROR "TAVRO_VWSDK_DIR=${TAVRO_VWSDK_DIR} is not the SDK2025 folder: ${_vw_MISSING} missing")
    endif()
    if(NOT EXISTS ${_vw_lib}/VWSDK.lib)
        message(FATAL_ERROR "${_vw_lib}/VWSDK.lib is missing: it comes with the SDK from Vectorworks "
                            "(the public examples repository lists it but does not hold it)")
    endif()
    # The example's VWSDK.lib and what the SDK's plug-in property sheet adds.
    set(_tavro_real_libraries_vectorworks ${_vw_lib}/VWSDK.lib ${_vw_lib}/VWMM.lib Usp10 Rpcrt4)
    list(APPEND TAVRO_REAL_SDK_PARTS vectorworks)
else()
    message(STATUS "TavroPalette.vlb not built: TAVRO_VWSDK_DIR not set")
endif()
if(TAVRO_ACDEVKIT_DIR)
    tavro_real_sdk_settings(archicad "${TAVRO_ACDEVKIT_DIR}" _ac)
    set(_ac_support ${TAVRO_ACDEVKIT_DIR}/Support)
    foreach(path ${_ac_support}/Lib/ACAP_STAT.lib ${_ac_support}/Tools/CompileResources.py
                 ${_ac_support}/Tools/Win/ResConv.exe)
        if(NOT EXISTS ${path})
            list(APPEND _ac_MISSING ${path})
        endif()
    endforeach()
    if(_ac_MISSING)
        message(FATAL_ERROR "TAVRO_ACDEVKIT_DIR=${TAVRO_ACDEVKIT_DIR} is not the kit's folder: ${_ac_MISSING} missing")
    endif()
    # As the kit's examples link: the static API library and every module's
    # import library (the host supplies the modules themselves).
    file(GLOB _ac_imports ${_ac_support}/Modules/*/Win/*Imp.LIB)
    list(SORT _ac_imports)
    set(_tavro_real_libraries_archicad ${_ac_support}/Lib/ACAP_STAT.lib ${_ac_imports} shell32)
    list(APPEND TAVRO_REAL_SDK_PARTS archicad)
else()
    message(STATUS "Tavro.apx not built: TAVRO_ACDEVKIT_DIR not set")
endif()
if(NOT TAVRO_REAL_SDK_PARTS)
    message(FATAL_ERROR "TAVRO_REAL_SDK needs TAVRO_VWSDK_DIR and/or TAVRO_ACDEVKIT_DIR")
endif()

# Both SDKs ship release libraries built against the DLL runtime: every
# configuration links that one (a debug build keeps its own debug information).
set(CMAKE_MSVC_RUNTIME_LIBRARY MultiThreadedDLL)
# Nothing of the stand-in world: no tests, no benchmarks, no packages.
set(TAVRO_BUILD_TESTS OFF)
set(TAVRO_BUILD_BENCHMARKS OFF)
find_package(Python3 3.8 REQUIRED COMPONENTS Interpreter)

# _tavro_real_sdk_compile(<host> <target>): the host's settings on one target.
function(_tavro_real_sdk_compile host target)
    if(host STREQUAL "vectorworks")
        set(sdk ${TAVRO_VWSDK_DIR})
        set(toolset ${TAVRO_VW_PLATFORM_TOOLSET})
        set(options "")
    else()
        set(sdk ${TAVRO_ACDEVKIT_DIR})
        set(toolset ${TAVRO_AC_PLATFORM_TOOLSET})
        # The kit is built with wchar_t as a typedef (unsigned short): its
        # exported names that take one only link when the add-on agrees.
        set(options /Zc:wchar_t-)
    endif()
    tavro_real_sdk_settings(${host} "${sdk}" s)
    list(TRANSFORM s_PROJECT_INCLUDES PREPEND ${PROJECT_SOURCE_DIR}/)
    target_include_directories(${target} BEFORE PRIVATE ${s_PROJECT_INCLUDES})
    target_include_directories(${target} SYSTEM PRIVATE ${s_SYSTEM_INCLUDES})
    target_compile_definitions(${target} PRIVATE ${s_DEFINES})
    # Sources are UTF-8, as clang reads them in the check.
    target_compile_options(${target} PRIVATE /utf-8 ${options})
    set_target_properties(${target} PROPERTIES
        CXX_STANDARD ${s_CXX_STANDARD} CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
        VS_PLATFORM_TOOLSET ${toolset})
endfunction()

# _tavro_real_sdk_core(<host> <out-var>): core built once more, with the
# host's toolset, wchar_t and nlohmann, for that host's plug-in alone.
function(_tavro_real_sdk_core host out)
    set(target tavro_core_${host})
    if(NOT TARGET ${target})
        get_target_property(sources tavro_core SOURCES)
        get_target_property(folder tavro_core SOURCE_DIR)
        get_target_property(definitions tavro_core COMPILE_DEFINITIONS)
        # Relative entries, also those inside a $<IF:...> choosing the
        # platform's file, name files of core/.
        set(absolute "")
        foreach(source IN LISTS sources)
            if(IS_ABSOLUTE "${source}")
                list(APPEND absolute "${source}")
            else()
                list(APPEND absolute "${folder}/${source}")
            endif()
        endforeach()
        add_library(${target} STATIC ${absolute})
        target_compile_definitions(${target} PRIVATE ${definitions})
        _tavro_real_sdk_compile(${host} ${target})
        target_link_libraries(${target} PRIVATE tavro::boost)
        if(host STREQUAL "archicad")
            target_link_libraries(${target} PUBLIC tavro::json)
        endif()
        # The stand-in build's core is not needed here.
        set_target_properties(tavro_core PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    set(${out} ${target} PARENT_SCOPE)
endfunction()

# Checks that the Vectorworks plug-in's nlohmann (the SDK's) is the one core
# is tested with on the other legs, as the clang check does.
function(_tavro_real_sdk_same_nlohmann)
    file(STRINGS ${TAVRO_VWSDK_DIR}/SDKLib/Include/json/nlohmann/json.hpp lines
         REGEX "^#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) ")
    set(version "")
    foreach(part MAJOR MINOR PATCH)
        string(REGEX MATCH "NLOHMANN_JSON_VERSION_${part} ([0-9]+)" found "${lines}")
        list(APPEND version "${CMAKE_MATCH_1}")
    endforeach()
    list(JOIN version "." version)
    if(NOT version STREQUAL nlohmann_json_VERSION)
        message(FATAL_ERROR "The Vectorworks SDK's nlohmann is ${version}, the project's "
                            "${nlohmann_json_VERSION}: use nlohmann_json ${version}, the one core is tested with")
    endif()
endfunction()

function(tavro_real_sdk_plugin host target)
    _tavro_real_sdk_compile(${host} ${target})
    _tavro_real_sdk_core(${host} core)
    target_link_libraries(${target} PRIVATE ${core} ${_tavro_real_libraries_${host}})
    if(host STREQUAL "vectorworks")
        # vectorworks/CMakeLists.txt names it .vlb and gives it its version resource.
        _tavro_real_sdk_same_nlohmann()
        return()
    endif()

    target_link_libraries(${target} PRIVATE tavro::json)
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".apx")
    # ACAP_STAT.lib implements the two functions the host looks up by ordinal.
    target_link_options(${target} PRIVATE /export:GetExportedFuncAddrs,@1 /export:SetImportedFuncAddrs,@2)
    tavro_add_version_resource(${target} PRODUCT "Quintrel Tavro" DESCRIPTION "AI rendering software")

    # The resources, as the kit's examples compile them: CompileResources.py
    # preprocesses RINT/*.grc and RFIX/*.grc (cl, with the sources folder for
    # ResourceIds.hpp), turns them into .rc2 with ResConv and compiles the one
    # RFIX.win/*.rc2 (rc, with those outputs on its path) into a .res. The
    # resource folders are copied first, .grc and .rc2 with @PROJECT_VERSION@
    # and the like filled in.
    set(resources ${CMAKE_CURRENT_SOURCE_DIR}/resources)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/real-resources)
    set(objects ${CMAKE_CURRENT_BINARY_DIR}/real-resource-objects)
    set(res ${objects}/${target}.res)
    foreach(required RINT/${target}.grc RFIX/${target}Fix.grc RFIX.win/${target}.rc2)
        if(NOT EXISTS ${resources}/${required})
            message(FATAL_ERROR "archicad/resources/${required} is missing: the kit's resource compiler needs it")
        endif()
    endforeach()
    file(GLOB_RECURSE files RELATIVE ${resources} CONFIGURE_DEPENDS
         ${resources}/RINT/* ${resources}/RFIX/* ${resources}/RFIX.win/*)
    set(copied "")
    foreach(file IN LISTS files)
        if(file MATCHES "\\.(grc|rc2)$")
            configure_file(${resources}/${file} ${copy}/${file} @ONLY)
        else()
            configure_file(${resources}/${file} ${copy}/${file} COPYONLY)
        endif()
        list(APPEND copied ${copy}/${file})
    endforeach()
    # The kit's preprocessor finds a header beside the .grc that includes it,
    # and its converter finds a 'DATA' file in RFIX/: the version files the
    # add-on's CMakeLists.txt wrote go there.
    configure_file(${CMAKE_CURRENT_BINARY_DIR}/resources/TavroVersion.hpp ${copy}/RINT/TavroVersion.hpp COPYONLY)
    configure_file(${CMAKE_CURRENT_BINARY_DIR}/resources/TavroVersion.txt ${copy}/RFIX/TavroVersion.txt COPYONLY)
    list(APPEND copied ${copy}/RINT/TavroVersion.hpp ${copy}/RFIX/TavroVersion.txt)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.h ${CMAKE_CURRENT_SOURCE_DIR}/src/*.hpp)
    add_custom_command(OUTPUT ${res}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${objects}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${objects}
        COMMAND ${Python3_EXECUTABLE} ${TAVRO_ACDEVKIT_DIR}/Support/Tools/CompileResources.py
                INT ${TAVRO_ACDEVKIT_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/src ${copy} ${objects} ${res}
        DEPENDS ${copied} ${headers}
        COMMENT "Resources of ${target}.apx (the kit's CompileResources.py)"
        VERBATIM)
    add_custom_target(${target}_resources DEPENDS ${res})
    add_dependencies(${target} ${target}_resources)
    target_link_options(${target} PRIVATE ${res})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${res})
endfunction()

# What a plug-in source needs to compile against a host's real SDK: defines,
# the project's and the SDK's include folders, in search order. Written once
# for the Visual Studio build (RealHosts.cmake) and the clang check
# (scripts/check-real-sdk.sh reads them through PrintSettings.cmake), so that
# what the check proves is what Visual Studio compiles.
#
#   tavro_real_sdk_settings(<host> <sdk-dir> <prefix>)
#     <host>     vectorworks | archicad
#     <sdk-dir>  TAVRO_VWSDK_DIR (the SDK2025 folder) | TAVRO_ACDEVKIT_DIR
#                (the folder holding the kit's Support/)
#   sets in the caller's scope:
#     <prefix>_DEFINES           compile definitions
#     <prefix>_PROJECT_INCLUDES  the project's folders, relative to its root
#     <prefix>_SYSTEM_INCLUDES   the SDK's folders (and the json forwarder, see
#                                below), absolute, searched after the project's as
#                                system folders
#     <prefix>_CXX_STANDARD      the C++ standard
#     <prefix>_MISSING           the SDK folders that are not there (empty when all are)

# Both hosts build as the rest of the project does. The Vectorworks SDK's
# property sheet asks for C++20; its headers parse as C++17 and the plug-ins
# are tested as C++17 on the other legs, so C++17 it is everywhere.
set(TAVRO_REAL_SDK_CXX_STANDARD 17)
set(_tavro_real_sdk_dir ${CMAKE_CURRENT_LIST_DIR})

function(tavro_real_sdk_settings host sdk prefix)
    set(missing "")
    if(host STREQUAL "vectorworks")
        # The defines of the SDK's Windows plug-in build: its example project
        # (release build of the SDK, Windows DLL, Unicode character set) and the
        # property sheet it imports. RELEASE_BLD in every configuration: the SDK
        # ships release libraries only, and VectorworksSDK.h refuses a build
        # without DEV_BLD or RELEASE_BLD.
        set(defines NDEBUG WIN32 _WINDOWS _USRDLL _WINDLL _WIN_EXTERNAL_ RELEASE_BLD
                    UNICODE _UNICODE _CRT_SECURE_NO_WARNINGS _SCL_SECURE_NO_WARNINGS)
        set(project_includes vectorworks/src core/include)
        # json/ holds the SDK's own nlohmann/json.hpp, the one copy of nlohmann
        # the plug-in (and its copy of core) may use; the SDK has no
        # json_fwd.hpp, so core's <nlohmann/json_fwd.hpp> finds the plug-in's
        # forwarder to it (vectorworks/src/nlohmann/).
        set(sdk_includes ${sdk}/SDKLib/Include ${sdk}/SDKLib/Include/json)
        set(required ${sdk}/SDKLib/Include/VectorworksSDK.h)
    elseif(host STREQUAL "archicad")
        # WINDOWS and ACExtension come from the add-on's own APIEnvir.h, as in
        # the kit's examples and the add-on template; only the character set
        # is the build's.
        set(defines UNICODE _UNICODE)
        set(project_includes archicad/src core/include)
        # The kit's headers include one another by bare name: Inc/ and every
        # module folder go on the path.
        file(GLOB entries LIST_DIRECTORIES true ${sdk}/Support/Modules/*)
        list(SORT entries)
        set(sdk_includes ${sdk}/Support/Inc)
        foreach(entry IN LISTS entries)
            if(IS_DIRECTORY "${entry}")
                list(APPEND sdk_includes "${entry}")
            endif()
        endforeach()
        set(required ${sdk}/Support/Inc/ACAPinc.h ${sdk}/Support/Modules/GSRoot)
    else()
        message(FATAL_ERROR "tavro_real_sdk_settings: unknown host '${host}'")
    endif()
    foreach(path IN LISTS required)
        if(NOT EXISTS "${path}")
            list(APPEND missing "${path}")
        endif()
    endforeach()
    set(${prefix}_DEFINES ${defines} PARENT_SCOPE)
    set(${prefix}_PROJECT_INCLUDES ${project_includes} PARENT_SCOPE)
    set(${prefix}_SYSTEM_INCLUDES ${sdk_includes} PARENT_SCOPE)
    set(${prefix}_CXX_STANDARD ${TAVRO_REAL_SDK_CXX_STANDARD} PARENT_SCOPE)
    set(${prefix}_MISSING ${missing} PARENT_SCOPE)
endfunction()

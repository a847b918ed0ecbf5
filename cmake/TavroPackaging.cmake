# Install rules and packages (`cpack --preset windows|linux`; all of them:
# scripts/package.sh). One package per install component:
#   Windows leg, ZIP, laid out as the files go into the host's folders:
#     vectorworks  TavroPalette-<version>-win64.zip    TavroPalette.vlb, TavroPalette.vwr/Strings/
#     archicad     Tavro-<version>-win64.zip           Tavro.apx (its resources compiled in)
#     symbols      Tavro-symbols-<version>-win64.zip   the .debug file of each
#   Linux leg, TGZ, one folder tavro-hostsim-<version>-linux-x86_64/:
#     hostsim      tavro-hostsim-<version>-linux-x86_64.tar.gz          the simulator, both
#                  plug-ins, the stand-in host modules, the demo page, the page contract
#                  and the Playwright helper
#     symbols      tavro-hostsim-symbols-<version>-linux-x86_64.tar.gz  the .debug files, at
#                  the same places as their binaries
# Shipped binaries are stripped and carry a GNU debuglink to their .debug
# file (gdb finds it beside the binary); the build tree keeps its binaries
# with their debug information.

if(NOT TARGET TavroPalette OR NOT TARGET Tavro)
    return()
endif()
if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy (binutils) is needed for the packages: run scripts/install-deps.sh")
endif()

set(TAVRO_PACKAGE_TEXTS ${CMAKE_SOURCE_DIR}/packaging)
set(TAVRO_SYMBOLS_DIR ${CMAKE_BINARY_DIR}/symbols)
set(_symbol_files "")

# Where a target's output lies relative to the top of the build tree: the
# package keeps the build tree's layout, so that what finds its neighbours
# by relative path in one finds them in the other.
function(tavro_build_folder out target)
    get_target_property(dir ${target} BINARY_DIR)
    file(RELATIVE_PATH dir ${CMAKE_BINARY_DIR} ${dir})
    if(dir STREQUAL "")
        set(dir .)
    endif()
    set(${out} ${dir} PARENT_SCOPE)
endfunction()

# tavro_install_binary(<target> DESTINATION <dir> COMPONENT <component>)
# Installs the target stripped, with a debuglink to <file>.debug, which goes
# into the symbols component at the same place. The .debug file is made once
# at build time, so that the shipped binary and the symbols package agree.
macro(tavro_install_binary target)
    cmake_parse_arguments(_bin "" "DESTINATION;COMPONENT" "" ${ARGN})
    tavro_output_name(_bin_name ${target})
    set(_bin_debug ${TAVRO_SYMBOLS_DIR}/${_bin_DESTINATION}/${_bin_name}.debug)
    add_custom_command(OUTPUT ${_bin_debug}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVRO_SYMBOLS_DIR}/${_bin_DESTINATION}
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${_bin_debug}
        DEPENDS ${target}
        COMMENT "Debug information of ${_bin_name}"
        VERBATIM)
    list(APPEND _symbol_files ${_bin_debug})
    if(WIN32)
        install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${_bin_DESTINATION} COMPONENT ${_bin_COMPONENT})
    else()
        # install(TARGETS) sets the installed RPATH.
        install(TARGETS ${target}
                RUNTIME DESTINATION ${_bin_DESTINATION} COMPONENT ${_bin_COMPONENT}
                LIBRARY DESTINATION ${_bin_DESTINATION} COMPONENT ${_bin_COMPONENT})
    endif()
    # An earlier install may have left a stripped copy with its link: the
    # link is replaced, never added twice.
    install(CODE "
        set(_shipped \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_bin_DESTINATION}/${_bin_name}\")
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-unneeded --remove-section=.gnu_debuglink \"\${_shipped}\"
                        COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" \"--add-gnu-debuglink=${_bin_debug}\" \"\${_shipped}\"
                        COMMAND_ERROR_IS_FATAL ANY)
        " COMPONENT ${_bin_COMPONENT})
    install(FILES ${_bin_debug} DESTINATION ${_bin_DESTINATION} COMPONENT symbols)
endmacro()

tavro_build_folder(_vectorworks_dir TavroPalette)
tavro_build_folder(_archicad_dir Tavro)
get_target_property(_vectorworks_build TavroPalette BINARY_DIR)
get_target_property(_archicad_build Tavro BINARY_DIR)

if(WIN32)
    # Straight into the host's folders: no folder of the package's own.
    tavro_install_binary(TavroPalette DESTINATION . COMPONENT vectorworks)
    install(DIRECTORY ${_vectorworks_build}/TavroPalette.vwr DESTINATION . COMPONENT vectorworks)
    tavro_install_binary(Tavro DESTINATION . COMPONENT archicad)
    foreach(text TavroPalette-INSTALL.txt Tavro-INSTALL.txt)
        configure_file(${TAVRO_PACKAGE_TEXTS}/${text}.in ${CMAKE_BINARY_DIR}/packaging/${text} @ONLY)
    endforeach()
    install(FILES ${CMAKE_BINARY_DIR}/packaging/TavroPalette-INSTALL.txt DESTINATION . COMPONENT vectorworks)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/Tavro-INSTALL.txt DESTINATION . COMPONENT archicad)
elseif(TARGET tavro-hostsim)
    # The simulator finds plug-ins and demo by their build-tree places
    # relative to itself (hostsim/CMakeLists.txt); the stand-in host modules
    # and the drive seam go into lib/, found through RPATHs relative to each binary.
    tavro_build_folder(_hostsim_dir tavro-hostsim)
    set(_modules DG GSRoot GSUtils InputOutput JavascriptEngine RS Shell simhost_drive)
    foreach(module IN LISTS _modules)
        set_target_properties(${module} PROPERTIES INSTALL_RPATH "$ORIGIN")
        tavro_install_binary(${module} DESTINATION lib COMPONENT hostsim)
    endforeach()
    foreach(binary_dir "tavro-hostsim|${_hostsim_dir}" "Tavro|${_archicad_dir}" "TavroPalette|${_vectorworks_dir}")
        string(REPLACE "|" ";" binary_dir "${binary_dir}")
        list(GET binary_dir 0 binary)
        list(GET binary_dir 1 dir)
        file(RELATIVE_PATH to_lib ${CMAKE_BINARY_DIR}/${dir} ${CMAKE_BINARY_DIR}/lib)
        set_target_properties(${binary} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_lib}")
    endforeach()
    tavro_install_binary(tavro-hostsim DESTINATION ${_hostsim_dir} COMPONENT hostsim)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/hostsim/demo DESTINATION ${_hostsim_dir} COMPONENT hostsim)
    install(FILES ${CMAKE_SOURCE_DIR}/hostsim/transcript.schema.json DESTINATION ${_hostsim_dir} COMPONENT hostsim)
    # Both hosts on a page in one command, and a small page to start from.
    install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/run-hostsim.sh DESTINATION scripts COMPONENT hostsim)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/minimal-page DESTINATION examples COMPONENT hostsim)
    tavro_install_binary(TavroPalette DESTINATION ${_vectorworks_dir} COMPONENT hostsim)
    install(DIRECTORY ${_vectorworks_build}/TavroPalette.vwr DESTINATION ${_vectorworks_dir} COMPONENT hostsim)
    tavro_install_binary(Tavro DESTINATION ${_archicad_dir} COMPONENT hostsim)
    install(FILES ${_archicad_build}/Tavro.grc ${_archicad_build}/TavroVersion.txt DESTINATION ${_archicad_dir}
            COMPONENT hostsim)
    install(DIRECTORY ${_archicad_build}/Images DESTINATION ${_archicad_dir} COMPONENT hostsim)
    # For a web team's own tests: the page contract and the Playwright helper
    # (compiled, web/CMakeLists.txt), which finds the simulator at hostsim/
    # beside it.
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/web/host-bridge DESTINATION web COMPONENT hostsim)
    install(FILES ${CMAKE_SOURCE_DIR}/web/hostsim-playwright/package.json
            DESTINATION web/hostsim-playwright COMPONENT hostsim)
    install(FILES ${TAVRO_HOSTSIM_PLAYWRIGHT_FILES} DESTINATION web/hostsim-playwright/dist COMPONENT hostsim)
    configure_file(${TAVRO_PACKAGE_TEXTS}/tavro-hostsim-README.txt.in ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION . COMPONENT hostsim)
endif()

add_custom_target(tavro_symbols ALL DEPENDS ${_symbol_files})

set(CPACK_PACKAGE_NAME Tavro)
set(CPACK_PACKAGE_VENDOR Quintrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_VERBATIM_VARIABLES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    set(CPACK_COMPONENTS_ALL vectorworks archicad symbols)
    set(CPACK_ARCHIVE_VECTORWORKS_FILE_NAME TavroPalette-${PROJECT_VERSION}-win64)
    set(CPACK_ARCHIVE_ARCHICAD_FILE_NAME Tavro-${PROJECT_VERSION}-win64)
    set(CPACK_ARCHIVE_SYMBOLS_FILE_NAME Tavro-symbols-${PROJECT_VERSION}-win64)
else()
    set(CPACK_GENERATOR TGZ)
    # Both archives unpack into the same folder, the symbols beside their binaries.
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    set(CPACK_PACKAGING_INSTALL_PREFIX /tavro-hostsim-${PROJECT_VERSION}-linux-x86_64)
    set(CPACK_COMPONENTS_ALL hostsim symbols)
    set(CPACK_ARCHIVE_HOSTSIM_FILE_NAME tavro-hostsim-${PROJECT_VERSION}-linux-x86_64)
    set(CPACK_ARCHIVE_SYMBOLS_FILE_NAME tavro-hostsim-symbols-${PROJECT_VERSION}-linux-x86_64)
endif()
include(CPack)

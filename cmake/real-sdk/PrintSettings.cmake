# The settings of Settings.cmake as lines for scripts/check-real-sdk.sh:
#   cmake -DHOST=vectorworks|archicad -DSDK_DIR=<dir> -P PrintSettings.cmake
# prints (on stderr, where script-mode messages go) one "<kind> <value>" line
# each: standard, define, project-include, system-include, missing.
include(${CMAKE_CURRENT_LIST_DIR}/Settings.cmake)
tavro_real_sdk_settings("${HOST}" "${SDK_DIR}" host)
set(lines "standard ${host_CXX_STANDARD}")
foreach(kind_list "define;DEFINES" "project-include;PROJECT_INCLUDES"
                  "system-include;SYSTEM_INCLUDES" "missing;MISSING")
    list(GET kind_list 0 kind)
    list(GET kind_list 1 list)
    foreach(value IN LISTS host_${list})
        string(APPEND lines "\n${kind} ${value}")
    endforeach()
endforeach()
message(NOTICE "${lines}")

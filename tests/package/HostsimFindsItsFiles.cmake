# The unpacked tavro-hostsim, copied to a folder of another name (with a
# space and a non-ASCII letter), looks for its plug-ins and its demo page
# beside itself there, and nowhere else:
#   cmake -DUNPACKED=<folder of the package> -DSCRATCH=<folder> -P HostsimFindsItsFiles.cmake
cmake_minimum_required(VERSION 3.25)

set(copy "${SCRATCH}/moved here ü")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${copy}")
file(COPY "${UNPACKED}/" DESTINATION "${copy}")
file(REMOVE_RECURSE "${copy}/hostsim/demo" "${copy}/vectorworks/TavroPalette.so" "${copy}/archicad/Tavro.so")

function(expect_usage_error text)
    execute_process(COMMAND "${copy}/hostsim/tavro-hostsim" ${ARGN} RESULT_VARIABLE code
                    OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT code EQUAL 64)
        message(FATAL_ERROR "tavro-hostsim ${ARGN}: exit ${code}, expected 64\n${output}")
    endif()
    string(FIND "${output}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "tavro-hostsim ${ARGN}: expected \"${text}\" in\n${output}")
    endif()
endfunction()

expect_usage_error("the plug-in ${copy}/vectorworks/TavroPalette.so does not exist" vectorworks)
expect_usage_error("the plug-in ${copy}/archicad/Tavro.so does not exist" archicad)
expect_usage_error("the page folder ${copy}/hostsim/demo does not exist"
                   vectorworks --plugin "${UNPACKED}/vectorworks/TavroPalette.so")
file(REMOVE_RECURSE "${SCRATCH}")
message(STATUS "tavro-hostsim looks beside itself for its plug-ins and demo page")

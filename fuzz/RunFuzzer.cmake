# cmake -DFUZZER=<program> -DRUNS=<n> -DSEEDS=<folder> -DWORK=<folder> -P RunFuzzer.cmake
# Runs a fuzz target for a fixed number of inputs over a fresh copy of its
# seeds: the fuzzer adds what it finds to its corpus folder, and the committed
# seeds stay as they are. A failing input is left in WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SEEDS}/ DESTINATION ${WORK}/corpus)
# A fixed seed: the same inputs on every run, so a failure here is repeatable.
execute_process(COMMAND ${FUZZER} -runs=${RUNS} -seed=1 -print_final_stats=1
                        -artifact_prefix=${WORK}/ ${WORK}/corpus
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(GLOB found ${WORK}/crash-* ${WORK}/leak-* ${WORK}/timeout-* ${WORK}/oom-*)
    message(FATAL_ERROR "${FUZZER} failed (${result}): ${found}")
endif()

# Runs the simulator twice with the same arguments: the transcripts must be
# identical (virtual time only) and show the boot and the host's attach.
#   cmake -DSIM=<jorvex-sim> -DMAP=512M|1G -P jorvex_sim_twice.cmake
foreach(run a b)
    execute_process(COMMAND ${SIM} --map ${MAP} --ticks 200 --attach-after 3
                    OUTPUT_VARIABLE out_${run} ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "jorvex-sim failed (${rc}):\n${out_${run}}\n${err}")
    endif()
endforeach()
if(NOT out_a STREQUAL out_b)
    message(FATAL_ERROR "two runs differ:\n${out_a}\n----\n${out_b}")
endif()
foreach(expect "memory map" "notify_attach  rtnVal  -1" "notify_attach  rtnVal  0" "host     attached after 4 attempt")
    string(FIND "${out_a}" "${expect}" pos)
    if(pos EQUAL -1)
        message(FATAL_ERROR "transcript lacks \"${expect}\":\n${out_a}")
    endif()
endforeach()
message(STATUS "${out_a}")

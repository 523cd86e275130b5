# One deterministic fuzz run: a fixed seed and a fixed number of runs over
# the committed corpus and regression inputs, which are only read. libFuzzer
# writes what it finds into its first corpus folder, so that folder is a
# scratch one emptied first: every run starts from the same inputs and ends
# with the same figures, and the clone stays clean. Two of libFuzzer's ways
# are not the same from run to run and are off here: rereading the corpus on
# a timer (-reload), and mutations taken from the operands of comparisons
# (-use_cmp), which carry addresses that differ between processes.
# scripts/fuzz keeps both.
#   -DFUZZER=<target> -DSCRATCH=<folder> -DSEED=<n> -DRUNS=<n> -DINPUTS=<folder|folder...>
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
string(REPLACE "|" ";" inputs "${INPUTS}")
set(existing "")
foreach(folder IN LISTS inputs)
    if(IS_DIRECTORY ${folder})
        list(APPEND existing ${folder})
    endif()
endforeach()
set(ENV{ASAN_OPTIONS} "detect_leaks=1")
execute_process(
    COMMAND ${FUZZER} -seed=${SEED} -runs=${RUNS} -reload=0 -use_cmp=0 -timeout=20 -rss_limit_mb=2048
            -max_len=200000 -print_final_stats=1 -artifact_prefix=${SCRATCH}/
            ${SCRATCH} ${existing}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed (${result}); the input that broke it is in ${SCRATCH}")
endif()

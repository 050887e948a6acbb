include(GoogleTest)

# scrapwell_add_gtest(NAME SOURCES... LIBS ...): one GoogleTest executable whose cases CTest
# lists one by one.
function(scrapwell_add_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# scrapwell_add_fuzzer(NAME SOURCE LIBS ... SEEDS dir): a libFuzzer target, run as a test for
# SCRAPWELL_FUZZ_SECONDS on a scratch copy of its seed corpus.
function(scrapwell_add_fuzzer name)
    cmake_parse_arguments(ARG "" "SOURCE;SEEDS" "LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCE})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus")
    add_test(NAME fuzz.${name}
             COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                     sh -c "mkdir -p '${work}' && exec \"$0\" -max_total_time=${SCRAPWELL_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=512 -print_final_stats=1 '${work}' '${ARG_SEEDS}'"
                     $<TARGET_FILE:${name}>)
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 900 LABELS fuzz)
endfunction()

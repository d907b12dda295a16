# Crash safety, faults and hostile input: every tests/reliability/*.cpp joins one program, and
# the crash test kills a writer of the store a few times (`entrena-crashtest --kills N` takes
# any N by hand).
file(GLOB RELIABILITY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/reliability/*.cpp)
if(RELIABILITY_SOURCES)
  add_executable(reliability_tests ${RELIABILITY_SOURCES})
  entrena_warnings(reliability_tests)
  target_link_libraries(reliability_tests PRIVATE entrena_cli entrena_crashtest_ledger
                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(reliability_tests PRIVATE
    ENTRENA_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    ENTRENA_BINARY="$<TARGET_FILE:entrena>"
    ENTRENA_CRASHTEST="$<TARGET_FILE:entrena-crashtest>")
  gtest_discover_tests(reliability_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS reliability)
endif()

set(CRASHTEST_DATA ${CMAKE_BINARY_DIR}/crashtest-data)
add_test(NAME reliability.crashtest.fresh COMMAND ${CMAKE_COMMAND} -E rm -rf ${CRASHTEST_DATA})
add_test(NAME reliability.crashtest
         COMMAND entrena-crashtest --kills 10 --data ${CRASHTEST_DATA} --seed 7)
set_tests_properties(reliability.crashtest.fresh PROPERTIES LABELS reliability
                     FIXTURES_SETUP crashtest_data)
set_tests_properties(reliability.crashtest PROPERTIES LABELS reliability
                     FIXTURES_REQUIRED crashtest_data)

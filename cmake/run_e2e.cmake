# Runs one journey with a fresh store and checks its exit code.
execute_process(COMMAND ${BIN} --fresh ${ARGS} run ${SCRIPT} RESULT_VARIABLE rc)
if(NOT rc EQUAL EXIT)
  message(FATAL_ERROR "${SCRIPT}: exit ${rc}, expected ${EXIT}")
endif()

# Runs a program with the trace on and fails unless it exits 0 and its trace holds EXPECT.
# Run with -DPROGRAM=<program> [-DARGUMENT=<argument>] -DTRACE=<file> -DEXPECT=<text>.
file(REMOVE ${TRACE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env ZAI_TRACE=${TRACE} ${PROGRAM} ${ARGUMENT}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENT} ended with ${result}: ${output}")
endif()
file(READ ${TRACE} trace)
string(FIND "${trace}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the trace does not say \"${EXPECT}\"")
endif()
message(STATUS "${output}")

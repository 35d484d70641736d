# Runs one golden script through the script runner and compares its standard
# output with the expected file. Invoked by CTest with -DRUNNER, -DSCRIPT and
# -DEXPECTED, and optionally -DFLAGS (runner options such as --no-caches). The runner's exit status is not checked here: a script that ends
# in an error prints its error line, which the expected file holds.
execute_process(COMMAND ${RUNNER} ${FLAGS} ${SCRIPT}
  OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 100)
if(NOT EXISTS ${EXPECTED})
  message(FATAL_ERROR "missing expected output ${EXPECTED}; the script printed:\n${actual}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  file(WRITE ${SCRIPT}.actual "${actual}")
  message(FATAL_ERROR "output differs from ${EXPECTED} (status ${status}); actual output written to ${SCRIPT}.actual\n--- actual ---\n${actual}\n--- stderr ---\n${errors}")
endif()
if(status GREATER 1)
  message(FATAL_ERROR "runner failed with status ${status}:\n${errors}")
endif()

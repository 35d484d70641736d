# Runs cubeprobe with the arguments listed one per line in ARGS_FILE (after
# --ini INI) and compares its standard output with EXPECTED.
file(STRINGS ${ARGS_FILE} args ENCODING UTF-8)
execute_process(COMMAND ${PROBE} --ini ${INI} ${args}
  OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 50)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cubeprobe failed with status ${status}:\n${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}\n--- actual ---\n${actual}")
endif()

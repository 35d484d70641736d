# Included by the host-script checks: copies the fixture FIXTURE to WORK
# afresh (CopyHostFixture.cmake), runs NAME.pas there through
# `scriptrun --local-ini tamselW.ini` (RUNNER, optional FLAGS), prefixed by
# the command words in RUN_PREFIX when set (an environment for the run),
# fails when the runner does, and sets `actual` and `errors` to what it
# printed and `body` to the lines between the host's start line and its two
# end lines (result and elapsed time), ending with a line feed.
include(${CMAKE_CURRENT_LIST_DIR}/CopyHostFixture.cmake)
execute_process(COMMAND ${RUN_PREFIX} ${RUNNER} ${FLAGS} --local-ini tamselW.ini ${NAME}.pas
  WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 100)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${RUN_PREFIX} scriptrun exited with ${status}\n--- stdout ---\n${actual}\n--- stderr ---\n${errors}")
endif()
# CMake's "^" matches again after each replacement, so cut by position.
string(FIND "${actual}" "\n" first)
math(EXPR first "${first} + 1")
string(SUBSTRING "${actual}" ${first} -1 body)
string(REGEX REPLACE "\n$" "" body "${body}")
foreach(i 1 2)
  string(FIND "${body}" "\n" last REVERSE)
  string(SUBSTRING "${body}" 0 ${last} body)
endforeach()
string(APPEND body "\n")

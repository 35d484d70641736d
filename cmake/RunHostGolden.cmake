# Runs one host script through `scriptrun --local-ini` in a fresh copy of its
# fixture folder (so every run starts on a new database file) and compares the
# lines it writes between the host's start line and its end lines with the
# expected file. Invoked by CTest with -DRUNNER, -DFIXTURE (the folder holding
# tamselW.ini, NAME.pas, NAME.out, optionally NAME.err, and the ini files they
# name; "{.}" in NAME.out is the locale's decimal separator), -DNAME and -DWORK,
# and optionally -DFLAGS (runner options such as --no-caches).
include(${CMAKE_CURRENT_LIST_DIR}/CopyHostFixture.cmake)
execute_process(COMMAND ${RUNNER} ${FLAGS} --local-ini tamselW.ini ${NAME}.pas
  WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 100)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scriptrun exited with ${status}\n--- stdout ---\n${actual}\n--- stderr ---\n${errors}")
endif()
# Drop the start line and the two end lines (result and elapsed time). CMake's
# "^" matches again after each replacement, so cut by position instead.
string(FIND "${actual}" "\n" first)
math(EXPR first "${first} + 1")
string(SUBSTRING "${actual}" ${first} -1 body)
string(REGEX REPLACE "\n$" "" body "${body}")
foreach(i 1 2)
  string(FIND "${body}" "\n" last REVERSE)
  string(SUBSTRING "${body}" 0 ${last} body)
endforeach()
string(APPEND body "\n")
file(READ ${FIXTURE}/${NAME}.out expected)
# "{.}" in the expected file stands for the decimal separator of the locale
# the run has: a number shown to the user (StrExt, VToStr) follows it, while
# every other number text keeps its point.
execute_process(COMMAND locale decimal_point OUTPUT_VARIABLE point ERROR_QUIET
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(point STREQUAL "")
  set(point ".")
endif()
string(REPLACE "{.}" "${point}" expected "${expected}")
if(NOT body STREQUAL expected)
  message(FATAL_ERROR "output differs from ${FIXTURE}/${NAME}.out\n--- actual ---\n${actual}\n--- stderr ---\n${errors}")
endif()
# What a run shows on standard error (boxes, windows it does not show), when
# the fixture says what that must be.
if(EXISTS ${FIXTURE}/${NAME}.err)
  file(READ ${FIXTURE}/${NAME}.err expected_errors)
  # Qt's own notes about the machine are not the run's.
  string(REGEX REPLACE "(^|\n)(QStandardPaths|This plugin does not support)[^\n]*" "" errors "${errors}")
  string(REGEX REPLACE "^\n" "" errors "${errors}")
  if(NOT errors STREQUAL expected_errors)
    message(FATAL_ERROR "standard error differs from ${FIXTURE}/${NAME}.err\n--- stderr ---\n${errors}")
  endif()
endif()

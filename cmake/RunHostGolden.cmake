# Runs one host script through `scriptrun --local-ini` in a fresh copy of its
# fixture folder (so every run starts on a new database file) and compares the
# lines it writes between the host's start line and its end lines with the
# expected file. Invoked by CTest with -DRUNNER, -DFIXTURE (the folder holding
# tamselW.ini, NAME.pas, NAME.out, optionally NAME.err, and the ini files they
# name; "{.}" in NAME.out is the locale's decimal separator), -DNAME and -DWORK,
# and optionally -DFLAGS (runner options such as --no-caches).
include(${CMAKE_CURRENT_LIST_DIR}/RunHostScript.cmake)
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

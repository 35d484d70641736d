# Included by the address-limit checks: sets LOWEST to the smallest limit of
# the address space (in MB, prlimit --as, as ulimit -v sets it) under which
# the system's loader maps RUNNER and its libraries, so that the program
# itself starts (below it the loader fails with status 127 before any of the
# program runs). The runner is started without arguments: it prints its
# usage and ends.
find_program(PRLIMIT prlimit)
if(NOT PRLIMIT)
  message(FATAL_ERROR "prlimit (util-linux) is needed")
endif()
set(low 8)
set(high 4096)
while(high GREATER low)
  math(EXPR mid "(${low} + ${high}) / 2")
  math(EXPR bytes "${mid} * 1048576")
  execute_process(COMMAND ${PRLIMIT} --as=${bytes} ${RUNNER}
                  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status TIMEOUT 60)
  if(status EQUAL 127 OR NOT status MATCHES "^[0-9]+$")
    math(EXPR low "${mid} + 1")
  else()
    set(high ${mid})
  endif()
endwhile()
set(LOWEST ${high})

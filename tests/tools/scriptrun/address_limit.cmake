# Runs two scripts that end by doubling a text until the memory is gone, a
# long one and a short one, through the script runner under limits of its
# address space (prlimit --as, as ulimit -v sets it): from the smallest limit
# the runner starts under (where little more than its libraries fit, so that
# even reading the script file runs out) to a few hundred megabytes more.
# Under each one the run must end with the run-time error "out of memory"
# and exit status 1, never in an abort. Invoked by CTest with -DRUNNER and
# -DWORK (a folder to write in).
include(${CMAKE_CURRENT_LIST_DIR}/lowest_limit.cmake)
file(MAKE_DIRECTORY ${WORK})

# 99,862 statements of a commented line (4 MB), each run once, then the text.
string(REPEAT "  x := x + 1; { padding padding padding }\n" 99862 body)
file(WRITE ${WORK}/long.pas "program Long;\nvar x, i: integer; s: string;\nbegin\n${body}"
                            "  s := 'x';\n  for i := 1 to 40 do s := s + s;\nend.\n")
file(WRITE ${WORK}/short.pas "var i: integer; s: string;\nbegin\n  s := 'x';\n  for i := 1 to 40 do s := s + s;\nend.\n")
foreach(more 0 1 2 3 4 5 6 7 8 10 12 14 16 20 25 30 40 50 60 80 100 150 200 300)
  math(EXPR bytes "(${LOWEST} + ${more}) * 1048576")
  foreach(script long short)
    execute_process(COMMAND ${PRLIMIT} --as=${bytes} ${RUNNER} ${WORK}/${script}.pas
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 120)
    # The run's error line; or, where the storage ran out inside a library
    # before the run could begin, the runner's own line.
    if(NOT status EQUAL 1 OR NOT (out MATCHES "^Script Error: Error in [A-Z]+\\([0-9]+\\) out of memory\n$"
                                  OR err MATCHES "^scriptrun: out of memory\n$"))
      message(SEND_ERROR "${script} under ${bytes} bytes (${LOWEST} MB + ${more} MB): status ${status}\n${out}${err}")
    endif()
  endforeach()
endforeach()

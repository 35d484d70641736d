# Runs a long script that ends by doubling a text until the memory is gone
# through the script runner under limits of its address space (prlimit --as,
# as ulimit -v sets it): from the smallest limit the runner starts under to
# a few hundred megabytes more. Under each one the run must end with the
# run-time error "out of memory" on standard output and exit status 1, never
# in an abort. Invoked by CTest with -DRUNNER and -DWORK (a folder to write in).
find_program(PRLIMIT prlimit)
if(NOT PRLIMIT)
  message(FATAL_ERROR "prlimit (util-linux) is needed")
endif()
file(MAKE_DIRECTORY ${WORK})

# The smallest limit (in MB) under which the runner runs an empty script.
file(WRITE ${WORK}/empty.pas "begin end.\n")
set(low 8)
set(high 4096)
execute_process(COMMAND ${PRLIMIT} --as=4294967296 ${RUNNER} ${WORK}/empty.pas RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the runner does not run an empty script under 4 GB: ${status}")
endif()
while(high GREATER low)
  math(EXPR mid "(${low} + ${high}) / 2")
  math(EXPR bytes "${mid} * 1048576")
  execute_process(COMMAND ${PRLIMIT} --as=${bytes} ${RUNNER} ${WORK}/empty.pas
                  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0)
    set(high ${mid})
  else()
    math(EXPR low "${mid} + 1")
  endif()
endwhile()

# 99,862 statements of a commented line (4 MB), each run once, then the text.
string(REPEAT "  x := x + 1; { padding padding padding }\n" 99862 body)
file(WRITE ${WORK}/long.pas "program Long;\nvar x, i: integer; s: string;\nbegin\n${body}"
                            "  s := 'x';\n  for i := 1 to 40 do s := s + s;\nend.\n")
foreach(more 0 5 10 15 20 30 40 50 60 80 100 150 200 300)
  math(EXPR bytes "(${high} + ${more}) * 1048576")
  execute_process(COMMAND ${PRLIMIT} --as=${bytes} ${RUNNER} ${WORK}/long.pas
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 1 OR NOT out MATCHES "^Script Error: Error in [A-Z]+\\([0-9]+\\) out of memory\n$")
    message(SEND_ERROR "under ${bytes} bytes (${high} MB + ${more} MB): status ${status}\n${out}${err}")
  endif()
endforeach()

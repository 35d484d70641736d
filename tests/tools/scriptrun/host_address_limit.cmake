# Runs scripts through the script host (scriptrun --local-ini) under limits
# of the address space (prlimit --as, as ulimit -v sets it), from the
# smallest limit the runner starts under to a few hundred megabytes more.
# Each script fills something until the run's memory budget ends: an array
# grown one element at a time, a string list of short lines, and an ini
# object read from a file larger than any of these budgets. Under each limit
# every run must end with "out of memory" and exit status 1: never in an
# abort, a hang, or a quiet failure such as the handle -1 of an ini object
# that was not read. Invoked by CTest with -DRUNNER, -DFIXTURE (a host
# script fixture folder: its tamselW.ini and the ini files it names) and
# -DWORK (a folder to write in).
include(${CMAKE_CURRENT_LIST_DIR}/lowest_limit.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/CopyHostFixture.cmake)

# A file of 256 MB that takes no disk (sparse).
find_program(TRUNCATE truncate)
if(NOT TRUNCATE)
  message(FATAL_ERROR "truncate (coreutils) is needed")
endif()
execute_process(COMMAND ${TRUNCATE} -s 256M ${WORK}/large.ini RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot make ${WORK}/large.ini")
endif()
file(WRITE ${WORK}/grow.pas "var a: array of integer; n: integer;\nbegin\n  n := 0;\n"
           "  while true do begin SetArrayLength(a, n + 1); a[n] := n; n := n + 1; end;\nend.\n")
file(WRITE ${WORK}/lines.pas "uses STRINGLIST;\nvar h, i: integer;\nbegin\n  h := SListCreate('', False);\n"
           "  i := 0;\n  while true do begin SListAdd(h, IntToStr(i)); i := i + 1; end;\nend.\n")
file(WRITE ${WORK}/largeini.pas "uses INIFILES, LOG;\nvar h: integer;\nbegin\n"
           "  h := IniCreate('', 'large.ini', False, False);\n"
           "  WriteLog(IniReadString(h, 'S', 'K', 'read'));\nend.\n")

foreach(more 0 1 2 3 4 5 6 7 8 10 12 14 16 20 25 30 40 60 80 100 150 200 300)
  math(EXPR bytes "(${LOWEST} + ${more}) * 1048576")
  foreach(script grow lines largeini)
    execute_process(COMMAND ${PRLIMIT} --as=${bytes} ${RUNNER} --local-ini tamselW.ini ${script}.pas
                    WORKING_DIRECTORY ${WORK}
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 120)
    if(NOT status EQUAL 1 OR NOT "${out}${err}" MATCHES "out of memory"
       OR "${out}${err}" MATCHES "invalid handle|terminate called")
      message(SEND_ERROR "${script} under ${bytes} bytes (${LOWEST} MB + ${more} MB): status ${status}\n"
                         "${out}${err}")
    endif()
  endforeach()
endforeach()

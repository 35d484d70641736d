# Runs one host script through `scriptrun --local-ini` under each of the
# locales below, each run in a fresh copy of its fixture, and requires the
# same bytes from every run, those of the fixture's expected/ folder: what
# the script prints between the host's start line and its end lines
# (expected/NAME.out), and every file it writes that expected/ holds: texts
# for SQL, files and other programs never follow the locale. The locales
# write numbers with a point (C, en_US) or a comma, and group digits with a
# comma, a point (de_DE, it_IT) or a blank (ru_RU, uk_UA).
# Invoked by CTest with -DRUNNER, -DFIXTURE (the folder holding tamselW.ini,
# NAME.pas, the ini files they name and expected/), -DNAME and -DWORK, and
# optionally -DFLAGS (runner options such as --no-caches).
set(base_work ${WORK})
file(GLOB written RELATIVE ${FIXTURE}/expected ${FIXTURE}/expected/*)
list(REMOVE_ITEM written ${NAME}.out)
foreach(lang C.UTF-8 ru_RU.UTF-8 de_DE.UTF-8 it_IT.UTF-8 uk_UA.UTF-8 en_US.UTF-8)
  set(WORK ${base_work}/${lang})
  set(RUN_PREFIX ${CMAKE_COMMAND} -E env --unset=LC_ALL --unset=LC_NUMERIC --unset=LC_MESSAGES --unset=LANGUAGE
                 LANG=${lang})
  include(${CMAKE_CURRENT_LIST_DIR}/RunHostScript.cmake)
  file(READ ${FIXTURE}/expected/${NAME}.out expected)
  if(NOT body STREQUAL expected)
    message(FATAL_ERROR "under ${lang} the output differs from expected/${NAME}.out\n--- actual ---\n${actual}")
  endif()
  foreach(f ${written})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${f} ${FIXTURE}/expected/${f}
      RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      file(READ ${WORK}/${f} got)
      message(FATAL_ERROR "under ${lang} ${f} differs from expected/${f}:\n${got}")
    endif()
  endforeach()
endforeach()

# tamsel_library(<target> [DEPS <targets>...])
#
# Declares the library of the current component folder. Its sources are the
# *.cpp files of the folder itself (not of sub-folders, which are components
# of their own); headers sit beside them and are included as
# "<folder>/<file>.h" from the project root. A folder that holds no sources
# yet becomes an interface library so that dependents still link.
function(tamsel_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tamsel_test_objects(<name> SOURCES <files>... [DEPS <targets>...])
#
# Test sources that several programs share (fixtures, readers, the test
# mains) compile once, as an object library that each program links. The
# files are left out of the folders tamsel_test collects.
function(tamsel_test_objects name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY TAMSEL_SHARED_TEST_SOURCES ${ARG_SOURCES})
endfunction()

# tamsel_test(<name> [GUI] [MAIN <objects>] [SHARDS <n>] DIRS <dirs>... [EXCEPT <dirs>...] DEPS <targets>...)
#
# One GoogleTest executable made of every *.cpp under the given test folders
# but those under the EXCEPT folders (which programs of their own take) and
# those of shared object libraries (which DEPS may name), registered as one
# CTest case. The tests run headless (offscreen platform); GUI tests get a
# QApplication and the widget helpers of tests/support/widgets, the others a
# QCoreApplication. MAIN names the object library of another test main (one
# that makes another application object).
function(tamsel_test name)
  cmake_parse_arguments(ARG "GUI" "MAIN;SHARDS" "DIRS;EXCEPT;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir ${ARG_EXCEPT})
    set(kept)
    foreach(source ${sources})
      string(FIND "${source}" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/" at)
      if(NOT at EQUAL 0)
        list(APPEND kept ${source})
      endif()
    endforeach()
    set(sources ${kept})
  endforeach()
  get_property(shared GLOBAL PROPERTY TAMSEL_SHARED_TEST_SOURCES)
  if(shared)
    list(REMOVE_ITEM sources ${shared})
  endif()
  if(NOT sources)
    return()
  endif()
  if(ARG_MAIN)
    list(APPEND ARG_DEPS ${ARG_MAIN})
  elseif(ARG_GUI)
    list(APPEND ARG_DEPS tamsel_test_main_gui)
  else()
    list(APPEND ARG_DEPS tamsel_test_main_core)
  endif()
  if(ARG_GUI)
    list(APPEND ARG_DEPS tamsel_testsupport_widgets Qt6::Widgets)
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest tamsel_testsupport)
  tamsel_test_code_options(${name})
  if(ARG_SHARDS)
    set_property(TARGET ${name} PROPERTY TAMSEL_SHARDS ${ARG_SHARDS})
  endif()
  tamsel_add_test_runs(${name} ${name} "QT_QPA_PLATFORM=offscreen;TAMSEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# tamsel_add_test_runs(<program> <name> <environment>)
#
# Registers a whole run of the program as the CTest case <name>, with a limit
# of 900 seconds; a program of SHARDS N runs as N cases instead, the name's
# program part followed by _1ofN ... _NofN, each running every Nth of its
# tests (GoogleTest's shards), so that a program whose tests take long on a
# busy machine stays well inside the limit (a new test joins a shard by
# itself).
function(tamsel_add_test_runs program name environment)
  get_property(count TARGET ${program} PROPERTY TAMSEL_SHARDS)
  if(NOT count)
    add_test(NAME ${name} COMMAND ${program})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 900)
    return()
  endif()
  foreach(shard RANGE 1 ${count})
    math(EXPR index "${shard} - 1")
    string(REGEX REPLACE "^${program}" "${program}_${shard}of${count}" shard_name "${name}")
    add_test(NAME ${shard_name} COMMAND ${program})
    set_tests_properties(${shard_name} PROPERTIES
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${index}" TIMEOUT 900)
  endforeach()
endfunction()

# Test code (not the components it tests, which keep the build's level)
# compiles without optimisation: it runs briefly, and -O0 compiles about
# twice as fast as the build's level (three times under the sanitizers).
function(tamsel_test_code_options target)
  if(CMAKE_BUILD_TYPE STREQUAL "Release" OR CMAKE_BUILD_TYPE STREQUAL "Sanitize")
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# tamsel_automoc_where_needed(<dir>)
#
# Turns AUTOMOC off for every target of <dir> and its sub-folders whose
# sources (and the headers beside them, which moc would read too) declare no
# Q_OBJECT, Q_GADGET or Q_NAMESPACE.
function(tamsel_automoc_where_needed dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    get_target_property(source_dir ${t} SOURCE_DIR)
    set(needed FALSE)
    foreach(s ${sources})
      if(NOT IS_ABSOLUTE "${s}")
        set(s "${source_dir}/${s}")
      endif()
      get_filename_component(ext "${s}" LAST_EXT)
      set(candidates "${s}")
      if(ext STREQUAL ".cpp")
        string(REGEX REPLACE "\\.cpp$" ".h" sibling "${s}")
        list(APPEND candidates "${sibling}")
      endif()
      foreach(f ${candidates})
        if(EXISTS "${f}")
          file(STRINGS "${f}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
          if(hits)
            set(needed TRUE)
            break()
          endif()
        endif()
      endforeach()
      if(needed)
        break()
      endif()
    endforeach()
    if(NOT needed)
      set_target_properties(${t} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tamsel_automoc_where_needed(${sub})
  endforeach()
endfunction()

# tamsel_programs_left_out(<out-var> "<kept targets>" <dirs>...)
#
# The executable targets of the given folders and their sub-folders (those
# already added) that are not among the kept targets.
function(tamsel_programs_left_out out kept)
  set(found)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending dir)
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE" AND NOT t IN_LIST kept)
        list(APPEND found ${t})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

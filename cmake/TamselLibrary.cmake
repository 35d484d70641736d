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

# tamsel_test(<name> [GUI] DIRS <dirs>... DEPS <targets>...)
#
# One GoogleTest executable made of every *.cpp under the given test folders,
# registered as one CTest case. The tests run headless (offscreen platform);
# GUI tests get a QApplication, the others a QCoreApplication.
function(tamsel_test name)
  cmake_parse_arguments(ARG "GUI" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  if(ARG_GUI)
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/mains/main_gui.cpp)
    list(APPEND ARG_DEPS Qt6::Widgets)
  else()
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/mains/main_core.cpp)
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest tamsel_testsupport)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAMSEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT 900)
endfunction()

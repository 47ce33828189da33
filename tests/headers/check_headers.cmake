# Compiles every installed header on its own (included twice, so that a
# missing guard shows) and the template instantiations of instantiate.cc under
# a user's strict warnings, with one compiler:
#   cmake -DCXX=g++ -DCOMPILER=gcc|clang -DSOURCE_DIR=<repo>
#         -DGENERATED_DIR=<build>/generated/include -DWORK_DIR=<dir> -P check_headers.cmake
cmake_minimum_required(VERSION 3.25)
set(flags -std=c++17 -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wold-style-cast -Wdouble-promotion -Werror -fsyntax-only)
if(COMPILER STREQUAL "gcc")
  list(APPEND flags -Wuseless-cast)
endif()
set(includes -I${SOURCE_DIR}/include -I${SOURCE_DIR}/host/include -I${GENERATED_DIR})
file(GLOB headers ${SOURCE_DIR}/include/*.hh ${SOURCE_DIR}/host/include/*.hh
     ${GENERATED_DIR}/*.hh)
if(NOT headers)
  message(FATAL_ERROR "no headers found under ${SOURCE_DIR}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(failed)
set(checked 0)
function(check label source)
  execute_process(COMMAND ${CXX} ${flags} ${includes} ${source}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message("${label}: FAILED\n${out}${err}")
    set(failed ${failed} ${label} PARENT_SCOPE)
  endif()
endfunction()

foreach(header IN LISTS headers)
  get_filename_component(name ${header} NAME)
  get_filename_component(stem ${header} NAME_WE)
  set(tu ${WORK_DIR}/${stem}.cc)
  file(WRITE ${tu} "#include \"${name}\"\n#include \"${name}\"\n")
  check(${name} ${tu})
  math(EXPR checked "${checked} + 1")
endforeach()
check(instantiate.cc ${CMAKE_CURRENT_LIST_DIR}/instantiate.cc)

if(failed)
  message(FATAL_ERROR "${CXX}: not clean under strict warnings: ${failed}")
endif()
message(STATUS "${CXX}: ${checked} headers and the instantiations compile cleanly")

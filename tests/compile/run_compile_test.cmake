# Compiles SOURCE with COMPILER and checks the outcome: a file named fail_*
# must be refused with a message naming a deleted function, any other must
# compile. Arguments: -DCOMPILER= -DSOURCE= -DINCLUDES=<dir;dir>
set(flags -std=c++17 -fsyntax-only -Wall -Wextra -Wpedantic -Werror)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -I${dir})
endforeach()
execute_process(COMMAND ${COMPILER} ${flags} ${SOURCE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
get_filename_component(name ${SOURCE} NAME)
if(name MATCHES "^fail_")
  if(status EQUAL 0)
    message(FATAL_ERROR "${name} compiled, but must not")
  endif()
  if(NOT out MATCHES "deleted")
    message(FATAL_ERROR "${name} failed for another reason than a deleted overload:\n${out}")
  endif()
  message(STATUS "${name} refused as expected")
elseif(NOT status EQUAL 0)
  message(FATAL_ERROR "${name} must compile:\n${out}")
endif()

# Configures, builds and runs a project that builds the numerics with its own
# host services.
file(REMOVE_RECURSE ${KX_WORK_DIR})
function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGV}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()
run(${CMAKE_COMMAND} -S ${KX_PROJECT} -B ${KX_WORK_DIR} -G ${KX_GENERATOR}
    -DCMAKE_CXX_COMPILER=${KX_CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
    -DKX_SOURCE_DIR=${KX_SOURCE_DIR})
run(${CMAKE_COMMAND} --build ${KX_WORK_DIR})
run(${KX_WORK_DIR}/program)

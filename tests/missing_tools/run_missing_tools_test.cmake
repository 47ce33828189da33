# Configures the library as a machine without Doxygen, gnuplot and MPI would,
# with a pkg-config that knows no module: configure prints the project's own
# line about MPI and no pkg-config noise, and the docs and plots targets exist
# and fail with one line naming what to install.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/run.cmake)
file(REMOVE_RECURSE ${KX_WORK_DIR})
file(MAKE_DIRECTORY ${KX_WORK_DIR}/no-modules)
set(ENV{PKG_CONFIG_LIBDIR} ${KX_WORK_DIR}/no-modules)
unset(ENV{PKG_CONFIG_PATH})
set(pkg_config_arg)
if(KX_PKG_CONFIG)
  set(pkg_config_arg -DPKG_CONFIG_EXECUTABLE=${KX_PKG_CONFIG})
endif()
run(${CMAKE_COMMAND} -S ${KX_SOURCE_DIR} -B ${KX_WORK_DIR}/build -G ${KX_GENERATOR}
    -DCMAKE_CXX_COMPILER=${KX_CXX_COMPILER} -DCMAKE_MAKE_PROGRAM=${KX_MAKE_PROGRAM}
    -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF
    ${pkg_config_arg} -DKX_BUILD_TESTS=OFF -DKX_BUILD_EXAMPLES=ON -DKX_BUILD_BENCHMARKS=OFF)
set(configure_output "${run_out}${run_err}")
if(NOT configure_output MATCHES "MPI not found: the MPI example is not built")
  message(FATAL_ERROR "configure did not say that MPI is missing:\n${configure_output}")
endif()
if(configure_output MATCHES "mpi-cxx|Package '")
  message(FATAL_ERROR "configure printed pkg-config noise:\n${configure_output}")
endif()

foreach(case "docs;install it (apt-get install doxygen)" "plots;install it (apt-get install gnuplot-nox)")
  list(GET case 0 target)
  list(GET case 1 advice)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${KX_WORK_DIR}/build --target ${target}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}${err}" "${advice}" at)
  if(rc EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "--target ${target} (status ${rc}) did not fail naming the package:\n"
                        "${out}${err}")
  endif()
  message(STATUS "--target ${target} fails as it should")
endforeach()

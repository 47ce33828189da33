# Configures and builds a project that embeds the library with add_subdirectory
# (KX_JOBS jobs), then runs its program with no library path set.
#   cmake -DKX_PROJECT=<dir> -DKX_WORK_DIR=<dir> -DKX_GENERATOR=... -DKX_CXX_COMPILER=...
#         -DKX_SOURCE_DIR=<repo> -DKX_PROGRAM=<name> [-DKX_CONFIGURE_ARGS=a;b]
#         -P run_project_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
file(REMOVE_RECURSE ${KX_WORK_DIR})
run(${CMAKE_COMMAND} -S ${KX_PROJECT} -B ${KX_WORK_DIR} -G ${KX_GENERATOR}
    -DCMAKE_CXX_COMPILER=${KX_CXX_COMPILER} -DKX_SOURCE_DIR=${KX_SOURCE_DIR} ${KX_CONFIGURE_ARGS})
message(STATUS "${run_out}")
run(${CMAKE_COMMAND} --build ${KX_WORK_DIR} --parallel ${KX_JOBS})
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${KX_WORK_DIR}/${KX_PROGRAM})
message(STATUS "${run_out}")

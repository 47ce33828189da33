# Installs the built package into a temporary prefix, then builds and runs a
# consumer through find_package(KxNumerics CONFIG) and through pkg-config.
file(REMOVE_RECURSE ${KX_WORK_DIR})
set(prefix ${KX_WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGV}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

run(${CMAKE_COMMAND} --install ${KX_BINARY_DIR} --prefix ${prefix})

# find_package
run(${CMAKE_COMMAND} -S ${KX_CONSUMER_SOURCE} -B ${KX_WORK_DIR}/build -G ${KX_GENERATOR}
    -DCMAKE_CXX_COMPILER=${KX_CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${KX_WORK_DIR}/build)
run(${KX_WORK_DIR}/build/consumer)

# pkg-config
file(GLOB_RECURSE pcfile ${prefix}/*/kxnumerics.pc)
if(NOT pcfile)
  message(FATAL_ERROR "kxnumerics.pc not installed")
endif()
get_filename_component(pcdir ${pcfile} DIRECTORY)
find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${pcdir})
execute_process(COMMAND ${PKG_CONFIG} --cflags kxnumerics OUTPUT_VARIABLE cflags
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${PKG_CONFIG} --libs-only-L kxnumerics OUTPUT_VARIABLE ldirs
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${PKG_CONFIG} --libs kxnumerics OUTPUT_VARIABLE libs
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(libs UNIX_COMMAND "${libs}")
string(REPLACE "-L" "" libdir "${ldirs}")
run(${KX_CXX_COMPILER} -std=c++17 ${cflags} ${KX_CONSUMER_SOURCE}/main.cc -o
    ${KX_WORK_DIR}/consumer-pc ${libs} -Wl,-rpath,${libdir})
run(${KX_WORK_DIR}/consumer-pc)

# The installed library carries a versioned SONAME.
file(GLOB_RECURSE solib ${prefix}/*/libkxnumerics.so)
find_program(READELF readelf)
if(READELF AND solib)
  execute_process(COMMAND ${READELF} -d ${solib} OUTPUT_VARIABLE dyn)
  if(NOT dyn MATCHES "SONAME[^\n]*libkxnumerics\\.so\\.[0-9]+")
    message(FATAL_ERROR "libkxnumerics.so has no versioned SONAME:\n${dyn}")
  endif()
endif()

# Installs the package into a temporary prefix, then builds and runs a consumer
# that calls no host function, through find_package(KxNumerics CONFIG) and
# through pkg-config, with no library path set. KX_KIND (shared or static) is
# the kind of library expected; the package is the install of KX_BINARY_DIR
# when given, else a build of KX_SOURCE_DIR of that kind (KX_JOBS jobs).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${KX_WORK_DIR})
set(prefix ${KX_WORK_DIR}/prefix)

include(${CMAKE_CURRENT_LIST_DIR}/../support/run.cmake)

# Runs a consumer program with no library path, checks what it printed.
function(run_consumer program)
  run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH --unset=DYLD_LIBRARY_PATH ${program})
  if(NOT run_out MATCHES "consumer ${KX_VERSION}: OK")
    message(FATAL_ERROR "${program}: unexpected output\n${run_out}")
  endif()
  # The odd order was reported by the host library's default handler.
  if(NOT run_err MATCHES "Invalid nLegendre argument")
    message(FATAL_ERROR "${program}: the report did not reach the host library\n${run_err}")
  endif()
  message(STATUS "${program}: ${run_out}")
endfunction()

find_program(READELF readelf)
if(NOT READELF)
  message(FATAL_ERROR "readelf not found: install it (apt-get install binutils)")
endif()
function(dynamic_section file var)
  execute_process(COMMAND ${READELF} -d ${file} OUTPUT_VARIABLE dyn COMMAND_ERROR_IS_FATAL ANY)
  set(${var} "${dyn}" PARENT_SCOPE)
endfunction()

if(NOT KX_KIND MATCHES "^(shared|static)$")
  message(FATAL_ERROR "KX_KIND must be shared or static")
endif()
if(KX_BINARY_DIR)
  run(${CMAKE_COMMAND} --install ${KX_BINARY_DIR} --prefix ${prefix})
else()
  if(KX_KIND STREQUAL "shared")
    set(build_shared ON)
  else()
    set(build_shared OFF)
  endif()
  run(${CMAKE_COMMAND} -S ${KX_SOURCE_DIR} -B ${KX_WORK_DIR}/library -G ${KX_GENERATOR}
      -DCMAKE_CXX_COMPILER=${KX_CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
      -DBUILD_SHARED_LIBS=${build_shared} -DKX_BUILD_TESTS=OFF -DKX_BUILD_EXAMPLES=OFF
      -DKX_BUILD_BENCHMARKS=OFF)
  run(${CMAKE_COMMAND} --build ${KX_WORK_DIR}/library --parallel ${KX_JOBS})
  run(${CMAKE_COMMAND} --install ${KX_WORK_DIR}/library --prefix ${prefix})
endif()

# What the package must hold besides the libraries.
foreach(file include/KxNumerics/KxNumericsVersion.hh share/doc/KxNumerics/LICENSE
             share/doc/KxNumerics/README.md share/doc/KxNumerics/CHANGELOG.md)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "${file} is not installed")
  endif()
endforeach()
file(GLOB_RECURSE config ${prefix}/*/KxNumericsConfig.cmake)
file(GLOB_RECURSE pcfile ${prefix}/*/kxnumerics.pc)
if(NOT config OR NOT pcfile)
  message(FATAL_ERROR "CMake package or kxnumerics.pc not installed")
endif()
get_filename_component(pcdir ${pcfile} DIRECTORY)
get_filename_component(libdir ${pcdir} DIRECTORY)

# While the major version is 0 a minor bump is an ABI break: the package
# accepts only its own major.minor, and the SONAME carries both.
get_filename_component(configdir ${config} DIRECTORY)
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" _ ${KX_VERSION})
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})
function(compatible request var)
  set(PACKAGE_FIND_VERSION ${request})
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" _ ${request})
  set(PACKAGE_FIND_VERSION_MAJOR ${CMAKE_MATCH_1})
  set(PACKAGE_FIND_VERSION_MINOR ${CMAKE_MATCH_2})
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
  include(${configdir}/KxNumericsConfigVersion.cmake)
  set(${var} ${PACKAGE_VERSION_COMPATIBLE} PARENT_SCOPE)
endfunction()
compatible(${major}.${minor} same)
if(NOT same)
  message(FATAL_ERROR "the package refuses its own version ${major}.${minor}")
endif()
if(major EQUAL 0)
  set(soversion ${major}.${minor})
  if(minor GREATER 0)
    math(EXPR older "${minor} - 1")
    compatible(0.${older} old)
    if(old)
      message(FATAL_ERROR "the package ${KX_VERSION} accepts a request for 0.${older}")
    endif()
  endif()
else()
  set(soversion ${major})
endif()

# find_package. --as-needed (Debian's default) drops the host library from a
# program that calls none of its functions.
run(${CMAKE_COMMAND} -S ${KX_CONSUMER_SOURCE} -B ${KX_WORK_DIR}/build -G ${KX_GENERATOR}
    -DCMAKE_CXX_COMPILER=${KX_CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_EXE_LINKER_FLAGS=-Wl,--as-needed -DKX_REQUEST_VERSION=${major}.${minor})
run(${CMAKE_COMMAND} --build ${KX_WORK_DIR}/build)
run_consumer(${KX_WORK_DIR}/build/consumer)
run_consumer(${KX_WORK_DIR}/build/consumer_prefixed)

# pkg-config
find_program(PKG_CONFIG NAMES pkg-config pkgconf)
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config not found: install it (apt-get install pkgconf)")
endif()
set(ENV{PKG_CONFIG_PATH} ${pcdir})
if(KX_KIND STREQUAL "static")
  set(static --static)
endif()
execute_process(COMMAND ${PKG_CONFIG} --cflags kxnumerics OUTPUT_VARIABLE cflags
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${PKG_CONFIG} ${static} --libs kxnumerics OUTPUT_VARIABLE libs
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(libs UNIX_COMMAND "${libs}")
foreach(source main prefixed)
  run(${KX_CXX_COMPILER} -std=c++17 ${cflags} ${KX_CONSUMER_SOURCE}/${source}.cc -o
      ${KX_WORK_DIR}/consumer-pc-${source} -Wl,--as-needed ${libs} -Wl,-rpath,${libdir})
  run_consumer(${KX_WORK_DIR}/consumer-pc-${source})
endforeach()

# The binaries are what they should be.
if(KX_KIND STREQUAL "shared")
  foreach(lib kxnumerics kxnumerics-host)
    dynamic_section(${libdir}/lib${lib}.so dyn)
    string(REPLACE "." "\\." expected "lib${lib}.so.${soversion}")
    if(NOT dyn MATCHES "SONAME[^\n]*\\[${expected}\\]")
      message(FATAL_ERROR "lib${lib}.so: SONAME is not lib${lib}.so.${soversion}\n${dyn}")
    endif()
  endforeach()
  dynamic_section(${libdir}/libkxnumerics.so dyn)
  if(NOT dyn MATCHES "(RUNPATH|RPATH)[^\n]*\\$ORIGIN")
    message(FATAL_ERROR "libkxnumerics.so has no $ORIGIN RUNPATH\n${dyn}")
  endif()
endif()
foreach(program ${KX_WORK_DIR}/build/consumer ${KX_WORK_DIR}/consumer-pc-main)
  dynamic_section(${program} dyn)
  if(KX_KIND STREQUAL "shared")
    # The case the RUNPATH is for: the program lists the numerics, not the host.
    if(NOT dyn MATCHES "NEEDED[^\n]*libkxnumerics\\.so" OR
       dyn MATCHES "NEEDED[^\n]*libkxnumerics-host")
      message(FATAL_ERROR "${program}: dependencies are not numerics-only:\n${dyn}")
    endif()
  elseif(dyn MATCHES "NEEDED[^\n]*libkxnumerics")
    message(FATAL_ERROR "${program}: a static consumer depends on a shared KxNumerics:\n${dyn}")
  endif()
endforeach()

# The installed library, used as the README says, by a program outside this project: the
# example examples/event_peak.cpp, built against a scratch installation of the component
# "development" and run on the example event file and on a file too short to be one.
#
# MODE install: `cmake --install BUILD --component development --prefix WORK/prefix`.
# MODE find_package: the example's own CMake project (examples/CMakeLists.txt), which
#   find_package(kvo)s it.
# MODE pkg_config: one compiler command with the flags `pkg-config --cflags --libs kvo` gives.
#
# Also: BUILD, WORK, EXAMPLES, GOLDEN (the golden report), CXX, CXXFLAGS, LDFLAGS, LIBDIR (the
# installed libdir below the prefix) and, for pkg_config, PKG_CONFIG.
set(prefix ${WORK}/prefix)
set(source ${EXAMPLES}/event_peak.cpp)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}: ${status}\n${out}")
  endif()
endfunction()

if(MODE STREQUAL "install")
  file(REMOVE_RECURSE ${WORK})
  run(${CMAKE_COMMAND} --install ${BUILD} --component development --prefix ${prefix})
  foreach(file include/kvo/kvo.h include/kvo/version.h ${LIBDIR}/cmake/kvo/kvoConfig.cmake
      ${LIBDIR}/cmake/kvo/kvoConfigVersion.cmake ${LIBDIR}/pkgconfig/kvo.pc)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "cmake --install put no ${file} under the prefix")
    endif()
  endforeach()
  file(GLOB programs ${prefix}/bin/*)
  if(programs)
    message(FATAL_ERROR "the component development installs programs: ${programs}")
  endif()
  return()
endif()

if(MODE STREQUAL "find_package")
  set(program ${WORK}/consumer/event_peak)
  run(${CMAKE_COMMAND} -S ${EXAMPLES} -B ${WORK}/consumer
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_CXX_FLAGS=${CXXFLAGS} -DCMAKE_EXE_LINKER_FLAGS=${LDFLAGS})
  run(${CMAKE_COMMAND} --build ${WORK}/consumer)
elseif(MODE STREQUAL "pkg_config")
  set(program ${WORK}/event_peak_pkg_config)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs kvo RESULT_VARIABLE status
    OUTPUT_VARIABLE flags ERROR_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs kvo: ${status}\n${flags}")
  endif()
  if(NOT flags MATCHES "-I${prefix}/include" OR NOT flags MATCHES "-L${prefix}/${LIBDIR} ")
    message(FATAL_ERROR "pkg-config names other folders than the prefix's: ${flags}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  separate_arguments(cxxflags UNIX_COMMAND "${CXXFLAGS} ${LDFLAGS}")
  run(${CXX} -std=c++17 ${cxxflags} ${source} -o ${program} ${flags})
else()
  message(FATAL_ERROR "MODE is install, find_package or pkg_config, not \"${MODE}\"")
endif()

# The example prints the sensor location, the sample count, the rate and the largest magnitude
# of a sample, which in the example file is that of its data minimum.
file(STRINGS ${GOLDEN} report)
foreach(line IN LISTS report)
  if(line MATCHES "^Sensor Location: (.*)$")
    set(location "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Number of Samples: (.*)$")
    set(count "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^SPS: ([0-9]+)\\.0+$")
    set(rate "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Data Minimum: -(.*)$")
    set(peak "${CMAKE_MATCH_1}")
  endif()
endforeach()
set(expected "${location}: ${count} samples at ${rate} per second, peak ${peak}\n")

execute_process(COMMAND ${program} ${EXAMPLES}/synthetic_event.kvo RESULT_VARIABLE status
  OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "the example on synthetic_event.kvo: status ${status}, printed\n${out}"
    "instead of\n${expected}")
endif()
message(STATUS "${MODE}: ${out}")
# A file that ends inside its header: the library's reason, and a failure.
file(WRITE ${WORK}/short.kvo "short")
execute_process(COMMAND ${program} ${WORK}/short.kvo RESULT_VARIABLE status
  OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0 OR NOT out STREQUAL "The file ends inside its prefix or header.\n")
  message(FATAL_ERROR "the example on a short file: status ${status}, printed\n${out}")
endif()

# Records, before the suite, the SHA-256 of every input file the suite reads from the source tree
# (the example event file, the golden outputs, the fuzz regression files) and checks, after the
# suite, that the same files are there with the same bytes.
#   cmake -DMODE=record|verify -DROOT=<source dir> -DMANIFEST=<file> -P input_files_unchanged.cmake
file(GLOB_RECURSE inputs LIST_DIRECTORIES false RELATIVE ${ROOT}
  ${ROOT}/examples/* ${ROOT}/tests/golden/* ${ROOT}/tests/fuzz_regressions/*)
list(SORT inputs)
set(manifest "")
foreach(input ${inputs})
  file(SHA256 ${ROOT}/${input} digest)
  string(APPEND manifest "${digest}  ${input}\n")
endforeach()

if(MODE STREQUAL "record")
  file(WRITE ${MANIFEST} "${manifest}")
  list(LENGTH inputs count)
  message(STATUS "recorded ${count} input files")
elseif(MODE STREQUAL "verify")
  file(READ ${MANIFEST} recorded)
  if(NOT recorded STREQUAL manifest)
    message(FATAL_ERROR "input files changed during the suite\nbefore:\n${recorded}\nafter:\n${manifest}")
  endif()
else()
  message(FATAL_ERROR "MODE must be record or verify")
endif()

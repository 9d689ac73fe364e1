# The manual page must format without a single groff warning and without a word broken by a
# hyphen, and what it shows of the program must be what the program does: its synopsis is the
# usage line, and its sample of the report is the report of the example file, line for line.
if(NOT GROFF)
  message("groff is not installed (Debian: groff-base); scripts/install-packages.sh suite installs it")
  return()
endif()

execute_process(COMMAND ${GROFF} -ww -z -man ${PAGE}
  RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -ww -z -man ${PAGE} (status ${status}):\n${warnings}")
endif()

execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${PAGE}
  OUTPUT_VARIABLE rendered RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
# The lines of the page with their indent removed.
string(REGEX REPLACE "\n[ ]+" "\n" rendered "\n${rendered}")

execute_process(COMMAND ${KVO2ASCII} /? OUTPUT_VARIABLE usage)
string(REGEX MATCH "Usage:\t([^\n]*)" usage_line "${usage}")
set(usage_line "${CMAKE_MATCH_1}")
string(FIND "${rendered}" "\nSYNOPSIS\n${usage_line}\n" at)
if(usage_line STREQUAL "" OR at EQUAL -1)
  message(FATAL_ERROR "the SYNOPSIS of ${PAGE} is not the usage line \"${usage_line}\"")
endif()

file(READ ${GOLDEN} golden)
string(FIND "${golden}" "Data:\n" data_at)
string(SUBSTRING "${golden}" 0 ${data_at} report)
string(FIND "${rendered}" "\n${report}Data:\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the OUTPUT sample of ${PAGE} is not the report of the example file:\n"
    "${report}")
endif()

# No word is broken across lines with a hyphen, at the width of the zip's plain-text manual
# (groff's default) nor at narrower and wider terminals.
foreach(width IN ITEMS 60 78 100)
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rLL=${width}n ${PAGE}
    OUTPUT_VARIABLE rendered RESULT_VARIABLE status)
  string(REGEX MATCHALL "[^\n]*[A-Za-z]-\n" broken "${rendered}")
  if(NOT status EQUAL 0 OR broken)
    list(JOIN broken "" broken)
    message(FATAL_ERROR "${PAGE} at ${width} columns breaks words with a hyphen:\n${broken}")
  endif()
endforeach()

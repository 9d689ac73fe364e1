# A manual page of kvo2sac or kvo2mseed must format without a single groff warning, and its
# synopsis must be the program's usage text, word for word.
execute_process(COMMAND ${GROFF} -ww -z -man ${PAGE}
  RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -ww -z -man ${PAGE} (status ${status}):\n${warnings}")
endif()
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rLL=200n ${PAGE}
  OUTPUT_VARIABLE rendered RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
if(NOT rendered MATCHES "\nSYNOPSIS\n(.*)\nDESCRIPTION\n")
  message(FATAL_ERROR "${PAGE} has no SYNOPSIS before its DESCRIPTION")
endif()
string(REGEX REPLACE "[ \n]+" " " synopsis "${CMAKE_MATCH_1}")
string(STRIP "${synopsis}" synopsis)

execute_process(COMMAND ${PROGRAM} -h OUTPUT_VARIABLE usage RESULT_VARIABLE status)
# The usage lines: "Usage: " and the program's lines up to its one-line summary.
if(NOT status EQUAL 0 OR NOT usage MATCHES "^Usage: ([^\n]*\n( [^\n]*\n)*)")
  message(FATAL_ERROR "${PROGRAM} -h (status ${status}) gave no usage lines:\n${usage}")
endif()
string(REGEX REPLACE "[ \n]+" " " usage_lines "${CMAKE_MATCH_1}")
string(STRIP "${usage_lines}" usage_lines)
if(NOT synopsis STREQUAL usage_lines)
  message(FATAL_ERROR "the SYNOPSIS of ${PAGE}\n  ${synopsis}\nis not the usage text\n  ${usage_lines}")
endif()

# What README.md shows of the program must be what it prints: the usage block is the usage
# text, the report block is the report of the example file, and the numpy recipe skips exactly
# the lines before the first sample of a full dump.
file(READ ${README} readme)
execute_process(COMMAND ${KVO2ASCII} /? OUTPUT_VARIABLE usage)
string(REGEX REPLACE "^\n" "" usage "${usage}")
string(FIND "${readme}" "## Usage\n\n```\n${usage}```\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the Usage block of README.md is not the usage text:\n${usage}")
endif()

file(READ ${GOLDEN}/synthetic_event_header.txt report)
string(FIND "${readme}" "prints it:\n\n```\n${report}```\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the report block of README.md is not the report of the example file")
endif()

file(STRINGS ${GOLDEN}/synthetic_event_both.txt lines LIMIT_COUNT 30)
list(FIND lines "Data:" data_index)
math(EXPR skip "${data_index} + 1")
string(FIND "${readme}" "skiprows=${skip}," at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md's numpy recipe must skip ${skip} lines")
endif()

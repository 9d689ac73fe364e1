# The event-file generators answer -h and --help with their usage, and refuse an unknown option
# or a malformed number, each without writing a file: a mistyped option must never become the
# name of an event file. Each row runs in an empty folder, which must stay empty.
#   tool | arguments | exit status | text that standard output or error begins with
set(rows
  "make_event_file|--help|0|usage: make_event_file [--clipped] OUTPUT [SAMPLES [SEED]]"
  "make_event_file|-h|0|usage: make_event_file"
  "make_event_file|out.kvo --help|0|usage: make_event_file"
  "make_event_file|--clip out.kvo|2|make_event_file: unknown option --clip"
  "make_event_file|out.kvo 4000x|2|make_event_file: SAMPLES must be 100 to 250000, not 4000x"
  "make_event_file|out.kvo 99|2|make_event_file: SAMPLES must be 100 to 250000, not 99"
  "make_event_file|out.kvo 4000 -1|2|make_event_file: unknown option -1"
  "make_event_file|out.kvo 4000 4294967296|2|make_event_file: SEED must be 0 to 4294967295"
  "make_event_set|--help|0|usage: make_event_set FOLDER | make_event_set --fuzz-seeds FOLDER"
  "make_event_set|-h|0|usage: make_event_set"
  "make_event_set|--fuzz-seed .|2|make_event_set: unknown option --fuzz-seed"
  "make_event_set|. ..|2|usage: make_event_set")

set(row_number 0)
foreach(row IN LISTS rows)
  math(EXPR row_number "${row_number} + 1")
  string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|([^|]*)\\|(.*)$" fields "${row}")
  set(tool ${CMAKE_MATCH_1})
  separate_arguments(arguments UNIX_COMMAND "${CMAKE_MATCH_2}")
  set(expected_status ${CMAKE_MATCH_3})
  set(expected_text "${CMAKE_MATCH_4}")

  set(folder ${WORK}/generator_options_${row_number})
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  string(TOUPPER ${tool} program)
  execute_process(COMMAND ${${program}} ${arguments} WORKING_DIRECTORY ${folder}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(GLOB written LIST_DIRECTORIES true ${folder}/*)
  string(FIND "${output}" "${expected_text}" at)
  if(NOT status STREQUAL expected_status OR NOT at EQUAL 0 OR written)
    message(SEND_ERROR "${tool} ${arguments}: status ${status} (expected ${expected_status}), "
      "wrote [${written}], printed:\n${output}(expected to begin with \"${expected_text}\")")
  endif()
endforeach()

# Runs kvo2ascii on the shipped example (from inside examples/, with a relative path) and
# compares standard output with the golden file, byte for byte.
if(MODE STREQUAL "header")
  set(args /h synthetic_event.kvo)
else()
  set(args synthetic_event.kvo)
endif()
execute_process(COMMAND ${KVO2ASCII} ${args} WORKING_DIRECTORY ${EXAMPLES}
  OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kvo2ascii exited with ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${GOLDEN}/synthetic_event_${MODE}.txt
  RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${OUT} differs from ${GOLDEN}/synthetic_event_${MODE}.txt")
endif()

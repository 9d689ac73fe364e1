# The committed example must be exactly what make_event_file writes with its defaults.
execute_process(COMMAND ${GENERATOR} regenerated_example.kvo WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_event_file exited with ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/regenerated_example.kvo ${EXAMPLE}
  RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "make_event_file no longer makes examples/synthetic_event.kvo")
endif()

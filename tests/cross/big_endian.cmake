# The big-endian build under qemu-user: every end-to-end row of the target, and what the rows
# prove only if it holds: the program is big-endian, and the event-file generators write the
# same bytes on both hosts (the event file is little-endian everywhere).
kvo2ascii_rows(${target} ${PROJECT_BINARY_DIR})

find_program(KVO2ASCII_READELF NAMES readelf ${CMAKE_CXX_COMPILER_TARGET}-readelf REQUIRED)
add_test(NAME ${target}/kvo2ascii_is_a_big_endian_program
  COMMAND ${KVO2ASCII_READELF} -h $<TARGET_FILE:kvo2ascii>)
set_tests_properties(${target}/kvo2ascii_is_a_big_endian_program PROPERTIES
  PASS_REGULAR_EXPRESSION "Data:[^\n]*big endian" LABELS ${target})

add_test(NAME ${target}/the_generators_write_the_native_build_s_bytes
  COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    -DCROSS_FILE=$<TARGET_FILE:make_event_file> -DCROSS_SET=$<TARGET_FILE:make_event_set>
    -DNATIVE_FILE=${KVO2ASCII_HOST_BUILD}/make_event_file
    -DNATIVE_SET=${KVO2ASCII_HOST_BUILD}/make_event_set
    -DEXAMPLE=${PROJECT_SOURCE_DIR}/examples/synthetic_event.kvo
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/generators
    -P ${CMAKE_CURRENT_SOURCE_DIR}/check_generators.cmake)
set_tests_properties(${target}/the_generators_write_the_native_build_s_bytes PROPERTIES
  LABELS ${target})

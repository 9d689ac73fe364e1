# The release zip, made by cpack -G ZIP in the build BUILD (ZIP_NAME.zip) and unpacked by unzip
# into OUT, as a user unpacks it.
file(REMOVE ${BUILD}/${ZIP_NAME}.zip)
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP WORKING_DIRECTORY ${BUILD}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT EXISTS ${BUILD}/${ZIP_NAME}.zip)
  message(FATAL_ERROR "cpack -G ZIP made no ${ZIP_NAME}.zip: ${status}\n${out}")
endif()
execute_process(COMMAND unzip -q ${BUILD}/${ZIP_NAME}.zip -d ${OUT} RESULT_VARIABLE status
  OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "unzip ${ZIP_NAME}.zip: ${status}\n${out}")
endif()

# MODE setup: a fresh wine prefix PREFIX, whose drive E: shows the folder DRIVE_E with a volume
# serial number of its own. Its wineserver is started to stay (-p) and the prefix made by
# wineboot -i under it, so that wine's own services run from the start: no row's run starts
# them (they would keep its standard output and error open, or start without descriptors).
# MODE cleanup: the wineserver stopped. WINEPREFIX names PREFIX in the environment.
if(MODE STREQUAL "setup")
  file(REMOVE_RECURSE ${PREFIX} ${DRIVE_E})
  file(MAKE_DIRECTORY ${PREFIX})
  # Each outlives this script: their output on no pipe that this script would wait on.
  execute_process(COMMAND wineserver -p RESULT_VARIABLE status OUTPUT_FILE /dev/null
    ERROR_FILE /dev/null)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wineserver -p: ${status}")
  endif()
  execute_process(COMMAND wineboot -i RESULT_VARIABLE status OUTPUT_FILE /dev/null
    ERROR_FILE ${PREFIX}.wineboot.log)
  if(NOT status EQUAL 0 OR NOT EXISTS ${PREFIX}/dosdevices)
    file(READ ${PREFIX}.wineboot.log out)
    message(FATAL_ERROR "wineboot -i: ${status}\n${out}")
  endif()
  file(MAKE_DIRECTORY ${DRIVE_E})
  file(WRITE ${DRIVE_E}/.windows-serial "1234abcd\n")
  file(CREATE_LINK ${DRIVE_E} ${PREFIX}/dosdevices/e: SYMBOLIC)
elseif(MODE STREQUAL "cleanup")
  execute_process(COMMAND wineserver -k OUTPUT_QUIET ERROR_QUIET)
else()
  message(FATAL_ERROR "MODE is setup or cleanup, not \"${MODE}\"")
endif()

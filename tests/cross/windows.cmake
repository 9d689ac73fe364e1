# The Windows build under wine, in a wine prefix of its own made fresh for the run (the fixture
# wine_prefix), with a drive E: that shows a folder of this tree under another volume serial
# number: every end-to-end row of Windows; then the release zip, built and unpacked (the
# fixture release_zip), its programs run on the rows of the tag zip, and what else the zip holds
# (test_windows_release.py).
set(wine_prefix ${CMAKE_BINARY_DIR}/wine-prefix)
set(drive_e ${CMAKE_BINARY_DIR}/wine-drive-e)
set(zip_name ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
set(unzipped ${CMAKE_BINARY_DIR}/release-zip/${zip_name})
# A folder as wine's drive Z: (the root) shows it to a Windows program.
function(windows_path variable path)
  string(REPLACE "/" "\\" path "Z:${path}")
  set(${variable} "${path}" PARENT_SCOPE)
endfunction()
windows_path(programs_on_path ${PROJECT_BINARY_DIR})
windows_path(zip_on_path ${unzipped})
# Arguments and file names in UTF-8, for wine as for the tests.
set(wine_environment WINEPREFIX=${wine_prefix} WINEDEBUG=-all LC_ALL=C.UTF-8)

foreach(mode setup cleanup)
  add_test(NAME windows/wine_prefix_${mode}
    COMMAND ${CMAKE_COMMAND} -DMODE=${mode} -DPREFIX=${wine_prefix} -DDRIVE_E=${drive_e}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/wine_prefix.cmake)
  set_tests_properties(windows/wine_prefix_${mode} PROPERTIES ENVIRONMENT "${wine_environment}")
endforeach()
set_tests_properties(windows/wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix)
set_tests_properties(windows/wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix)

# cmd finds the programs on wine's PATH (WINEPATH).
kvo2ascii_rows(windows ${PROJECT_BINARY_DIR}
  ENVIRONMENT ${wine_environment} WINEPATH=${programs_on_path} KVO2ASCII_ROWS_DRIVE_E=${drive_e}
  FIXTURES wine_prefix)

add_test(NAME windows/release_zip_made
  COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DZIP_NAME=${zip_name}
    -DOUT=${CMAKE_BINARY_DIR}/release-zip -P ${CMAKE_CURRENT_SOURCE_DIR}/release_zip.cmake)
set_tests_properties(windows/release_zip_made PROPERTIES FIXTURES_SETUP release_zip)
kvo2ascii_rows(windows-zip ${unzipped} TAG zip
  ENVIRONMENT ${wine_environment} WINEPATH=${zip_on_path}
  FIXTURES wine_prefix release_zip)

# Debian's python3, with its pytest (python3-pytest), before any other on the PATH.
find_program(KVO2ASCII_HOST_PYTHON NAMES python3 HINTS /usr/bin REQUIRED)
add_test(NAME windows/release
  COMMAND ${KVO2ASCII_HOST_PYTHON} -m pytest -q -p no:cacheprovider
    ${CMAKE_CURRENT_SOURCE_DIR}/test_windows_release.py)
set(release_environment ${wine_environment} PYTHONDONTWRITEBYTECODE=1
  KVO2ASCII_SOURCE_DIR=${PROJECT_SOURCE_DIR} KVO2ASCII_VERSION=${PROJECT_VERSION}
  KVO2ASCII_UNZIPPED=${unzipped} KVO2ASCII_ZIP=${PROJECT_BINARY_DIR}/${zip_name}.zip
  KVO2ASCII_NATIVE=${KVO2ASCII_HOST_BUILD}/kvo2ascii
  KVO2ASCII_NATIVE_MAKE_EVENT_SET=${KVO2ASCII_HOST_BUILD}/make_event_set
  KVO2ASCII_CMAKE=${CMAKE_COMMAND})
set_tests_properties(windows/release PROPERTIES ENVIRONMENT "${release_environment}"
  FIXTURES_REQUIRED "wine_prefix;release_zip" LABELS windows)

# The Windows release zip: `cpack -G ZIP` in the mingw-w64 build folder makes
# kvo2ascii-<version>-win64.zip, one folder of that name holding the stripped kvo2ascii.exe, the
# example event file to try it on, README-Windows.txt (the first steps in that folder and the
# recipes for cmd and PowerShell), the license, the README and the manual page as plain text, the
# texts with CRLF line ends so that every Windows editor shows their lines. Included by
# packaging.cmake before include(CPack).

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64")
set(CPACK_STRIP_FILES ON)
# The Debian package's /usr means nothing inside a zip.
set(CPACK_PACKAGING_INSTALL_PREFIX "")

# Only the zip's own component goes in: the exe at the top of the folder, not in bin/, and no
# roff source of the manual page, which no Windows program reads.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL zip)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
install(TARGETS kvo2ascii RUNTIME DESTINATION . COMPONENT zip EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/examples/synthetic_event.kvo DESTINATION . COMPONENT zip
  EXCLUDE_FROM_ALL)
configure_file(${PROJECT_SOURCE_DIR}/packaging/README-Windows.txt.in
  ${PROJECT_BINARY_DIR}/packaging/README-Windows.txt @ONLY)

# The texts are written when the zip is staged. The manual page is rendered by groff (Debian's
# groff-base) in plain ASCII, without overstrikes or escape sequences.
find_program(KVO2ASCII_GROFF groff)
if(NOT KVO2ASCII_GROFF)
  message(WARNING "groff not found: cpack -G ZIP cannot render the manual page")
endif()
install(CODE "set(kvo2ascii_source \"${PROJECT_SOURCE_DIR}\")
set(kvo2ascii_binary \"${PROJECT_BINARY_DIR}\")
set(kvo2ascii_groff \"${KVO2ASCII_GROFF}\")" COMPONENT zip EXCLUDE_FROM_ALL)
install(CODE [[
  set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  if(NOT kvo2ascii_groff)
    message(FATAL_ERROR "groff is needed to render man/kvo2ascii.1 for the zip")
  endif()
  execute_process(COMMAND "${kvo2ascii_groff}" -ww -man -Tascii -P-cbou
      "${kvo2ascii_source}/man/kvo2ascii.1"
    OUTPUT_VARIABLE manual ERROR_VARIABLE warnings RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff could not render man/kvo2ascii.1: ${status} ${warnings}")
  endif()
  file(READ "${kvo2ascii_source}/LICENSE" license)
  file(READ "${kvo2ascii_source}/README.md" readme)
  file(READ "${kvo2ascii_binary}/packaging/README-Windows.txt" readme_windows)
  foreach(text IN ITEMS "manual;kvo2ascii.txt" "license;LICENSE.txt" "readme;README.md"
      "readme_windows;README-Windows.txt")
    list(GET text 0 variable)
    list(GET text 1 name)
    string(REPLACE "\n" "\r\n" crlf "${${variable}}")
    message(STATUS "Installing: ${folder}/${name}")
    file(WRITE "${folder}/${name}" "${crlf}")
  endforeach()
]] COMPONENT zip EXCLUDE_FROM_ALL)

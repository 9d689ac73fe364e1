# The Debian package: `cpack -G DEB` in the build folder makes kvo2ascii_<version>_<arch>.deb
# with the program and its manual page, installed under /usr.
set(CPACK_PACKAGE_NAME kvo2ascii)
set(CPACK_PACKAGE_VENDOR "kvo2ascii developers")
set(CPACK_PACKAGE_CONTACT "${KVO2ASCII_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert KVO seismic event files to plain text")
# Lines of the long description stay under 80 characters, as Debian wants them.
set(CPACK_PACKAGE_DESCRIPTION
  "kvo2ascii reads one recorded seismic event, stored as a binary KVO event
file, checks that it is a valid event file, and writes a plain-text dump of
it: a labelled report of the header, the samples one per line, or both, to a
file or to standard output, ready for plotting tools, numpy, awk and archives.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KVO2ASCII_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Any dependencies are read off the binary by dpkg-shlibdeps: none for the static build, the C
# and C++ runtimes when it is linked dynamically (-DKVO2ASCII_STATIC=OFF).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging_windows.cmake)
endif()
include(CPack)

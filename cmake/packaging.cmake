# The Debian package: `cpack -G DEB` in the build folder makes kvo2ascii_<version>_<arch>.deb
# with the program, its manual page (compressed) and, in /usr/share/doc/kvo2ascii, the
# copyright file and the changelog, installed under /usr.
set(KVO2ASCII_MAINTAINER "kvo2ascii developers <kvo2ascii@example.org>" CACHE STRING
  "Maintainer named in the Debian package")
# The earlier default, which Debian rejects, left in build folders configured before.
if(KVO2ASCII_MAINTAINER STREQUAL "kvo2ascii developers <kvo2ascii@localhost>")
  set(KVO2ASCII_MAINTAINER "kvo2ascii developers <kvo2ascii@example.org>" CACHE STRING
    "Maintainer named in the Debian package" FORCE)
endif()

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
# Folders cpack creates while installing into its staging folder, whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The package holds the program's component alone: the library's headers, archive, CMake
# package and pkg-config file (component "development") are for building programs over it and
# come from `cmake --install`; a station's converter needs none of them. One package from one
# component; packages by component (CPACK_DEB_COMPONENT_INSTALL) and the Windows zip choose
# their components themselves (CPACK_COMPONENTS_ALL).
if(NOT WIN32 AND NOT CPACK_DEB_COMPONENT_INSTALL)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};program;/")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KVO2ASCII_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies are read off the binary by dpkg-shlibdeps: the C library for the default link
# form, the C++ runtime too when it is linked shared (KVO2ASCII_LINK=none), nothing for a fully
# static program (which Debian does not accept).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The copyright file in Debian's machine-readable format, its license text taken from LICENSE
# (its "Copyright (c) ..." line becomes the Copyright field, the text after it the license).
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT license MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE is not the MIT license text with one Copyright (c) line")
endif()
set(KVO2ASCII_COPYRIGHT "${CMAKE_MATCH_1}")
# Each line of the text indented by one space, an empty line written as " .".
string(REPLACE "\n\n" "\n.\n" KVO2ASCII_LICENSE_TEXT "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " KVO2ASCII_LICENSE_TEXT " ${KVO2ASCII_LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in
  ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in
  ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)

# After cpack has installed the files into its staging folder, and before it makes the
# package, this gives the tree Debian's form (see the script).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_package_tree.cmake)
set(CPACK_KVO2ASCII_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)
set(CPACK_KVO2ASCII_STRIP "${CMAKE_STRIP}")

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging_windows.cmake)
endif()
include(CPack)

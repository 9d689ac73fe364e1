# The Debian packages: `cpack -G DEB` in the build folder makes kvo2ascii_<version>_<arch>.deb
# with the program, its manual page (compressed) and, in /usr/share/doc/kvo2ascii, the
# copyright file and the changelog, installed under /usr; and, when the Python module is built,
# python3-kvo_<version>_<arch>.deb with the package kvo and its own copyright file and changelog.
# One install component makes each package: program and python.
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
# Each package's description: its summary line, then the long text, whose lines stay under 80
# characters, as Debian wants them.
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "convert KVO seismic event files to text, SAC and miniSEED
kvo2ascii reads one recorded seismic event, stored as a binary KVO event
file, checks that it is a valid event file, and writes a plain-text dump of
it: a labelled report of the header, the samples one per line, or both, to a
file or to standard output, ready for plotting tools, numpy, awk and archives.
kvo2sac writes the event as a SAC file that keeps the station and event data,
and kvo2mseed as miniSEED data records, each with its exact start and rate.")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python 3 module for reading KVO seismic event files
The module kvo reads one recorded seismic event, stored as a binary KVO event
file, from a path, from bytes or from a file object, checks it as kvo2ascii
does, and gives its header as typed fields (times as datetime, None where a
field is not given) and its samples as a numpy int16 array, without a text
step in between. An invalid file raises kvo.InvalidEventFile with the reason.")
# One Debian package per component listed.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME kvo2ascii)
if(KVO2ASCII_PYTHON_BUILD)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-kvo)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # Both packages come from this one source.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SOURCE kvo2ascii)
  # The interpreter and numpy of the build (cmake/python_module.cmake); dpkg-shlibdeps adds the
  # libraries the extension loads.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${KVO2ASCII_PYTHON_DEB_DEPENDS}")
  # The byte code of the module is made on install and removed on removal, as Debian's Python
  # packages do it (packaging/python3-kvo/postinst, prerm).
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/python3-kvo/postinst
    ${PROJECT_SOURCE_DIR}/packaging/python3-kvo/prerm)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders cpack creates while installing into its staging folder, whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# No package holds the library's headers, archive, CMake package and pkg-config file
# (component "development"): they are for building programs over it and come from
# `cmake --install`; a station's converter needs none of them. The Debian packages are the
# components listed above (CPACK_COMPONENTS_ALL); the Windows zip lists its own.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KVO2ASCII_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies are read off the binaries by dpkg-shlibdeps: the C library for the program's
# default link form, the C++ runtime too when it is linked shared (KVO2ASCII_LINK=none), nothing
# for a fully static program (which Debian does not accept); the Python extension loads the
# shared C++ runtime.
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
if(KVO2ASCII_PYTHON_BUILD)
  # Where the package's python3 finds the module: for the prefix /usr, the system's packages.
  kvo_python_package_dir("${CPACK_PACKAGING_INSTALL_PREFIX}" CPACK_KVO2ASCII_PYTHON_INSTALL_DIR
    kvo_python_looked_at)
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging_windows.cmake)
endif()
include(CPack)

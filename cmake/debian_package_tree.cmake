# Run by cpack (CPACK_PRE_BUILD_SCRIPTS, set in cmake/packaging.cmake) between installing the
# packages' files into their staging folders (one per install component) and making the
# packages. For each Debian package it adds /usr/share/doc/<package>/copyright and
# changelog.gz, compresses the manual pages and drops the .comment section (the compiler's
# version) from the stripped binaries, as Debian's own packaging tools do. `cmake --install` is
# not affected: it installs the plain pages.
# Compressed with gzip -9n: no name and no time stamp in the header, so the bytes depend only
# on the contents.
# cpack runs this script with no policy set: those of the project's minimum CMake version.
cmake_policy(VERSION 3.20)
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

find_program(GZIP gzip REQUIRED)

# gzip_9n SOURCE TARGET: TARGET becomes SOURCE compressed, readable by all.
function(gzip_9n source target)
  execute_process(COMMAND "${GZIP}" -9n -c "${source}" OUTPUT_FILE "${target}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${source}: ${status}")
  endif()
  file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# add_package_docs(USR PACKAGE): the copyright file and the changelog in USR/share/doc/PACKAGE.
function(add_package_docs usr package)
  set(doc "${usr}/share/doc/${package}")
  file(MAKE_DIRECTORY "${doc}")
  file(CHMOD "${usr}/share" "${usr}/share/doc" "${doc}" PERMISSIONS OWNER_READ OWNER_WRITE
    OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(COPY "${CPACK_KVO2ASCII_PACKAGING_DIR}/copyright" DESTINATION "${doc}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  gzip_9n("${CPACK_KVO2ASCII_PACKAGING_DIR}/changelog" "${doc}/changelog.gz")
endfunction()

# drop_comment_section(BINARY)
function(drop_comment_section binary)
  if(NOT CPACK_KVO2ASCII_STRIP)
    return()
  endif()
  execute_process(COMMAND "${CPACK_KVO2ASCII_STRIP}" --remove-section=.comment "${binary}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip --remove-section=.comment ${binary}: ${status}")
  endif()
endfunction()

foreach(component ${CPACK_COMPONENTS_ALL})
  set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}")
  string(TOUPPER "${component}" upper)
  set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  if(NOT package OR NOT IS_DIRECTORY "${usr}")
    message(FATAL_ERROR "no Debian package name or staging folder for the component ${component}")
  endif()
  add_package_docs("${usr}" "${package}")
  # Every command's page.
  file(GLOB pages "${usr}/share/man/man1/*.1")
  foreach(page ${pages})
    gzip_9n("${page}" "${page}.gz")
    file(REMOVE "${page}")
  endforeach()
  if(component STREQUAL "program")
    # kvo2ascii's page at least, and every program.
    if(NOT EXISTS "${usr}/share/man/man1/kvo2ascii.1.gz")
      message(FATAL_ERROR "the staging folder holds no manual page at ${usr}/share/man/man1")
    endif()
    file(GLOB programs "${usr}/bin/*")
    foreach(program ${programs})
      drop_comment_section("${program}")
    endforeach()
  elseif(component STREQUAL "python")
    file(GLOB extensions "${usr}/${CPACK_KVO2ASCII_PYTHON_INSTALL_DIR}/kvo/*.so")
    if(NOT extensions)
      message(FATAL_ERROR "the staging folder holds no extension of the module kvo")
    endif()
    foreach(extension ${extensions})
      drop_comment_section("${extension}")
    endforeach()
  endif()
endforeach()

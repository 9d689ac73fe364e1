# Run by cpack (CPACK_PRE_BUILD_SCRIPTS, set in cmake/packaging.cmake) between installing the
# package's files into its staging folder and making the package. For the Debian package it
# compresses the manual pages, adds /usr/share/doc/kvo2ascii/copyright and changelog.gz, and
# drops the .comment section (the compiler's version) from the stripped programs, as Debian's
# own packaging tools do. `cmake --install` is not affected: it installs the plain page.
# Compressed with gzip -9n: no name and no time stamp in the header, so the bytes depend only
# on the contents.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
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

# Every program's page, kvo2ascii's at least.
file(GLOB pages "${usr}/share/man/man1/*.1")
if(NOT EXISTS "${usr}/share/man/man1/kvo2ascii.1")
  message(FATAL_ERROR "the staging folder holds no manual page at ${usr}/share/man/man1")
endif()
foreach(page ${pages})
  gzip_9n("${page}" "${page}.gz")
  file(REMOVE "${page}")
endforeach()

file(MAKE_DIRECTORY "${doc}")
file(CHMOD "${usr}/share/doc" "${doc}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY "${CPACK_KVO2ASCII_PACKAGING_DIR}/copyright" DESTINATION "${doc}"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
gzip_9n("${CPACK_KVO2ASCII_PACKAGING_DIR}/changelog" "${doc}/changelog.gz")

if(CPACK_KVO2ASCII_STRIP)
  file(GLOB programs "${usr}/bin/*")
  foreach(program ${programs})
    execute_process(COMMAND "${CPACK_KVO2ASCII_STRIP}" --remove-section=.comment "${program}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "strip --remove-section=.comment ${program}: ${status}")
    endif()
  endforeach()
endif()

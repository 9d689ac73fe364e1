# kvo_python_package_dir(PREFIX DIR LOOKED_AT): DIR is the folder, relative to the install
# prefix PREFIX, that the Python package kvo is installed in, and LOOKED_AT is true when the
# build's interpreter looks there by itself. Included by cmake/python_module.cmake when
# configuring (for the Debian package's prefix) and by the install of the module (for the
# install's own prefix), with these set:
#   KVO_PYTHON_PREFIX_DIRS   PREFIX=FOLDER for each prefix the interpreter's own layout names
#   KVO_PYTHON_DEFAULT_DIR   the folder under any other prefix
#   KVO2ASCII_PYTHON_INSTALL_DIR   a folder given instead, or empty
function(kvo_python_package_dir prefix dir looked_at)
  set(found "${KVO_PYTHON_DEFAULT_DIR}")
  set(looked FALSE)
  foreach(rule ${KVO_PYTHON_PREFIX_DIRS})
    if(rule MATCHES "^(.*)=(.*)$" AND prefix STREQUAL CMAKE_MATCH_1)
      set(found "${CMAKE_MATCH_2}")
      set(looked TRUE)
      break()
    endif()
  endforeach()
  if(KVO2ASCII_PYTHON_INSTALL_DIR)
    set(found "${KVO2ASCII_PYTHON_INSTALL_DIR}")
    set(looked FALSE)
  endif()
  set(${dir} "${found}" PARENT_SCOPE)
  set(${looked_at} ${looked} PARENT_SCOPE)
endfunction()

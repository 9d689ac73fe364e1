# Whether the Python module kvo (python/) is built, and with which interpreter.
#
# KVO2ASCII_PYTHON: AUTO (the default) builds it when pybind11 and an interpreter with numpy are
# found; ON stops the configure with a message naming what is missing; OFF leaves it out.
# The interpreter is Python3_EXECUTABLE when given; otherwise the first python3 on the PATH that
# imports numpy, then /usr/bin/python3 (the first python3 on the PATH may be one of its own,
# without numpy). Sets KVO2ASCII_PYTHON_BUILD, and Python3_* (FindPython3) when it is on.
set(KVO2ASCII_PYTHON AUTO CACHE STRING "Build the Python module kvo: AUTO, ON or OFF")
set_property(CACHE KVO2ASCII_PYTHON PROPERTY STRINGS AUTO ON OFF)
string(TOUPPER "${KVO2ASCII_PYTHON}" kvo_python_mode)
if(NOT kvo_python_mode MATCHES "^(AUTO|ON|OFF)$")
  message(FATAL_ERROR "KVO2ASCII_PYTHON is AUTO, ON or OFF, not \"${KVO2ASCII_PYTHON}\"")
endif()
set(KVO2ASCII_PYTHON_BUILD OFF)

# kvo_python_missing(WHAT): with ON the configure stops naming WHAT; with AUTO it says why the
# module is left out.
macro(kvo_python_missing what)
  if(kvo_python_mode STREQUAL "ON")
    message(FATAL_ERROR "KVO2ASCII_PYTHON is ON, but ${what}. Install it (Debian: apt-get "
      "install python3-dev python3-numpy pybind11-dev python3-pybind11), or configure with "
      "-DKVO2ASCII_PYTHON=OFF.")
  endif()
  message(STATUS "Python module kvo: not built, ${what}")
endmacro()

# kvo_python_has_numpy(INTERPRETER RESULT): RESULT is true when INTERPRETER imports numpy.
function(kvo_python_has_numpy interpreter result)
  execute_process(COMMAND "${interpreter}" -c "import numpy"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(kvo_find_python_with_numpy)
  if(Python3_EXECUTABLE)
    kvo_python_has_numpy("${Python3_EXECUTABLE}" found)
    if(NOT found)
      set(KVO_PYTHON_REFUSED "${Python3_EXECUTABLE} (given as Python3_EXECUTABLE)" PARENT_SCOPE)
      set(Python3_EXECUTABLE "" PARENT_SCOPE)
    endif()
    return()
  endif()
  set(candidates "")
  if(CMAKE_HOST_UNIX)
    string(REPLACE ":" ";" path_folders "$ENV{PATH}")
    foreach(folder ${path_folders})
      if(folder AND EXISTS "${folder}/python3" AND NOT IS_DIRECTORY "${folder}/python3")
        list(APPEND candidates "${folder}/python3")
      endif()
    endforeach()
  endif()
  list(APPEND candidates /usr/bin/python3)
  list(REMOVE_DUPLICATES candidates)
  set(refused "")
  foreach(candidate ${candidates})
    if(NOT EXISTS "${candidate}")
      continue()
    endif()
    kvo_python_has_numpy("${candidate}" found)
    if(found)
      set(Python3_EXECUTABLE "${candidate}" CACHE FILEPATH
        "The interpreter the Python module kvo is built for (one that imports numpy)")
      if(refused)
        list(JOIN refused ", " refused)
        message(STATUS "Python module kvo: passed over ${refused} (no numpy)")
      endif()
      return()
    endif()
    list(APPEND refused "${candidate}")
  endforeach()
  list(JOIN refused ", " refused)
  set(KVO_PYTHON_REFUSED "${refused}" PARENT_SCOPE)
endfunction()

if(kvo_python_mode STREQUAL "OFF")
  message(STATUS "Python module kvo: not built (KVO2ASCII_PYTHON=OFF)")
elseif(CMAKE_CROSSCOMPILING OR WIN32)
  # The module is built for the host's own Python; a cross build has none to load it.
  kvo_python_missing("a cross build or a Windows build cannot build it for the host's Python")
elseif(KVO2ASCII_FUZZ)
  # libFuzzer's coverage hooks are not in a Python process.
  kvo_python_missing("a fuzz build (KVO2ASCII_FUZZ) instruments code that Python cannot load")
else()
  set(KVO_PYTHON_REFUSED "")
  kvo_find_python_with_numpy()
  if(NOT Python3_EXECUTABLE)
    if(KVO_PYTHON_REFUSED)
      kvo_python_missing("no interpreter with numpy was found (tried ${KVO_PYTHON_REFUSED})")
    else()
      kvo_python_missing("no python3 interpreter was found")
    endif()
  else()
    find_package(Python3 COMPONENTS Interpreter Development.Module)
    if(NOT Python3_Development.Module_FOUND)
      kvo_python_missing("the Python headers for ${Python3_EXECUTABLE} were not found (python3-dev)")
    else()
      find_package(pybind11 2.6 CONFIG QUIET)
      if(NOT pybind11_FOUND)
        kvo_python_missing("pybind11 was not found (pybind11-dev)")
      else()
        set(KVO2ASCII_PYTHON_BUILD ON)
        message(STATUS "Python module kvo: built for ${Python3_EXECUTABLE} (Python "
          "${Python3_VERSION}, numpy found), pybind11 ${pybind11_VERSION}")
      endif()
    endif()
  endif()
endif()

# Where the package kvo is installed: the folder, under the install prefix, where that prefix's
# python3 looks, chosen when installing (cmake --install --prefix may name another prefix than
# the configure's). For Debian's interpreter: lib/python3/dist-packages with the prefix /usr
# (the system's packages, the Debian package's), lib/python3.X/dist-packages with /usr/local;
# any other prefix (a venv, a folder of one's own) gets lib/python3.X/site-packages, where an
# interpreter or venv at that prefix looks (cmake/python_package_dir.cmake).
# KVO2ASCII_PYTHON_INSTALL_DIR, relative to the prefix, overrides the choice.
set(KVO2ASCII_PYTHON_INSTALL_DIR "" CACHE STRING
  "Where the Python package kvo is installed, relative to the prefix (empty: where the prefix's python3 looks)")
# The earlier fixed default, left in build folders configured before: the choice instead.
if(KVO2ASCII_PYTHON_INSTALL_DIR STREQUAL "lib/python3/dist-packages")
  set(KVO2ASCII_PYTHON_INSTALL_DIR "" CACHE STRING
    "Where the Python package kvo is installed, relative to the prefix (empty: where the prefix's python3 looks)"
    FORCE)
endif()

# The interpreter's own layout, asked once: KVO_PYTHON_PREFIX_DIRS lists PREFIX=FOLDER for the
# prefixes its schemes name (Debian's deb_system and posix_local), KVO_PYTHON_DEFAULT_DIR the
# folder under any other prefix (posix_prefix).
if(KVO2ASCII_PYTHON_BUILD)
  execute_process(COMMAND "${Python3_EXECUTABLE}" -c [[
import os, sys, sysconfig
def paths(scheme, base):
    names = {"base": base, "platbase": base}
    return sysconfig.get_path("platlib", scheme, vars=names), sysconfig.get_path("scripts", scheme, vars=names)
platlib, scripts = paths("posix_prefix", "/prefix")
print(os.path.relpath(platlib, "/prefix"))
for scheme in ("deb_system", "posix_local"):
    if scheme in sysconfig.get_scheme_names():
        platlib, scripts = paths(scheme, sys.base_prefix)
        prefix = os.path.dirname(scripts)
        print(prefix + "=" + os.path.relpath(platlib, prefix))
]]
    OUTPUT_VARIABLE kvo_python_layout RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${Python3_EXECUTABLE} could not tell where its packages are installed")
  endif()
  string(REPLACE "\n" ";" kvo_python_layout "${kvo_python_layout}")
  list(POP_FRONT kvo_python_layout KVO_PYTHON_DEFAULT_DIR)
  set(KVO_PYTHON_PREFIX_DIRS ${kvo_python_layout})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/python_package_dir.cmake)

# kvo_install_python_package(EXTENSION_TARGET SOURCE...): installs (component python) the
# extension and the package's sources (paths relative to python/) into the package folder
# chosen for the install's prefix; beside it the metadata folder kvo-<version>.dist-info, made
# from pyproject.toml (packaging/dist_info.py) with the entry points, which is also put beside
# the build's own package (<build>/python); and bin/kvo, the command, a launcher for the
# build's interpreter, with its manual page. For a prefix where the interpreter does not look by
# itself, the launcher puts the package folder on its path first.
function(kvo_install_python_package extension)
  set(sources ${ARGN})
  set(pyproject "${PROJECT_SOURCE_DIR}/pyproject.toml")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${pyproject}"
    "${PROJECT_SOURCE_DIR}/packaging/dist_info.py")
  execute_process(COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/packaging/dist_info.py"
      "${pyproject}" "${PROJECT_VERSION}" "${CMAKE_CURRENT_BINARY_DIR}"
    OUTPUT_VARIABLE dist_info RESULT_VARIABLE status ERROR_VARIABLE error
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "packaging/dist_info.py could not write the package's metadata: ${error}")
  endif()

  # The folder for the prefix of this install, chosen when installing.
  install(CODE "
    set(KVO_PYTHON_DEFAULT_DIR [[${KVO_PYTHON_DEFAULT_DIR}]])
    set(KVO_PYTHON_PREFIX_DIRS [[${KVO_PYTHON_PREFIX_DIRS}]])
    set(KVO2ASCII_PYTHON_INSTALL_DIR [[${KVO2ASCII_PYTHON_INSTALL_DIR}]])
    set(kvo_python_interpreter [[${Python3_EXECUTABLE}]])
    include([[${PROJECT_SOURCE_DIR}/cmake/python_package_dir.cmake]])
    kvo_python_package_dir(\"\${CMAKE_INSTALL_PREFIX}\" kvo_python_dir kvo_python_looked_at)"
    COMPONENT python)
  # The destinations name that folder by its variable, read when installing.
  install(TARGETS ${extension} LIBRARY DESTINATION "\${kvo_python_dir}/kvo" COMPONENT python)
  install(FILES ${sources} DESTINATION "\${kvo_python_dir}/kvo" COMPONENT python)
  install(DIRECTORY "${dist_info}" DESTINATION "\${kvo_python_dir}" COMPONENT python)

  # The launcher, written when installing, since the package folder it may name is the
  # prefix's.
  set(launcher "${CMAKE_CURRENT_BINARY_DIR}/launcher/kvo")
  install(CODE "set(kvo_launcher [[${launcher}]])
    set(kvo_launcher_template [[${PROJECT_SOURCE_DIR}/packaging/kvo-launcher.in]])"
    COMPONENT python)
  install(CODE [[
    set(kvo_python_path "")
    if(NOT kvo_python_looked_at)
      set(kvo_python_path "sys.path.insert(0, \"${CMAKE_INSTALL_PREFIX}/${kvo_python_dir}\")\n")
    endif()
    configure_file("${kvo_launcher_template}" "${kvo_launcher}" @ONLY)]] COMPONENT python)
  install(PROGRAMS "${launcher}" DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT python)
  install(FILES "${PROJECT_SOURCE_DIR}/man/kvo.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT python)
endfunction()

# What the Debian package python3-kvo depends on besides the libraries its extension loads:
# the one Python version the extension is built for (its file name names it), and numpy as the
# build found it: the Debian package that holds it, at least at its version, and that
# package's ABI (pybind11 reads numpy's structures at run time). A numpy from outside Debian's
# packages gives an unversioned python3-numpy.
if(KVO2ASCII_PYTHON_BUILD)
  math(EXPR kvo_python_next_minor "${Python3_VERSION_MINOR} + 1")
  set(KVO2ASCII_PYTHON_DEB_DEPENDS
    "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~), python3 (<< ${Python3_VERSION_MAJOR}.${kvo_python_next_minor})")
  execute_process(COMMAND "${Python3_EXECUTABLE}" -c
      "import numpy, os; print(os.path.realpath(numpy.__file__))"
    OUTPUT_VARIABLE kvo_numpy_file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(kvo_numpy_depends python3-numpy)
  find_program(KVO2ASCII_DPKG_QUERY dpkg-query)
  mark_as_advanced(KVO2ASCII_DPKG_QUERY)
  if(KVO2ASCII_DPKG_QUERY AND kvo_numpy_file)
    execute_process(COMMAND "${KVO2ASCII_DPKG_QUERY}" -S "${kvo_numpy_file}"
      OUTPUT_VARIABLE kvo_numpy_owner RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND kvo_numpy_owner MATCHES "^([^:, ]+)(:[a-z0-9]+)?: ")
      set(kvo_numpy_package "${CMAKE_MATCH_1}")
      execute_process(COMMAND "${KVO2ASCII_DPKG_QUERY}" -W -f "\${Version}\n\${Provides}"
          "${kvo_numpy_package}"
        OUTPUT_VARIABLE kvo_numpy_fields ERROR_QUIET)
      if(kvo_numpy_fields MATCHES "^([^\n]+)\n(.*)$")
        set(kvo_numpy_provides "${CMAKE_MATCH_2}")
        # The version without its Debian revision.
        string(REGEX REPLACE "-[^-]*$" "" kvo_numpy_version "${CMAKE_MATCH_1}")
        set(kvo_numpy_depends "${kvo_numpy_package} (>= ${kvo_numpy_version})")
        if(kvo_numpy_provides MATCHES "(python3-numpy-abi[0-9]+)")
          string(APPEND kvo_numpy_depends ", ${CMAKE_MATCH_1}")
        endif()
      endif()
    endif()
  endif()
  string(APPEND KVO2ASCII_PYTHON_DEB_DEPENDS ", ${kvo_numpy_depends}")
endif()

# A sanitizer build's module needs the AddressSanitizer runtime loaded first, and the C++
# runtime with it: the sanitizer's hook on throwing an exception finds the C++ runtime's only
# when it is loaded at the start (the interpreter itself links none). The interpreter's own
# allocations at exit are not this project's leaks. The environment of every test that loads it.
set(KVO_PYTHON_SANITIZER_ENVIRONMENT "")
if(KVO2ASCII_PYTHON_BUILD AND KVO2ASCII_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
    OUTPUT_VARIABLE kvo_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
    OUTPUT_VARIABLE kvo_cxx_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(KVO_PYTHON_SANITIZER_ENVIRONMENT "LD_PRELOAD=${kvo_asan_runtime}:${kvo_cxx_runtime}"
    ASAN_OPTIONS=detect_leaks=0)
endif()

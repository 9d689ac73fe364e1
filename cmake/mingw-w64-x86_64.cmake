# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-win32).
# The executable is linked fully static by default (KVO2ASCII_LINK=full), so it runs without any
# DLL beside it but Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KVO2ASCII_CROSS_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${KVO2ASCII_CROSS_PREFIX}-g++-win32 ${KVO2ASCII_CROSS_PREFIX}-g++
  REQUIRED)
set(CMAKE_RC_COMPILER ${KVO2ASCII_CROSS_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KVO2ASCII_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(KVO2ASCII_LINK_DEFAULT full)
# The tests run the programs under wine (tests/cross).
find_program(CMAKE_CROSSCOMPILING_EMULATOR NAMES wine wine64)

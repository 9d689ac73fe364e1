# Cross-compiles for s390x, a big-endian Linux target, with Debian's g++-s390x-linux-gnu.
# Linked statically and run under qemu-user (qemu-s390x), so no target libraries are needed
# at run time.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(KVO2ASCII_CROSS_PREFIX s390x-linux-gnu)
find_program(CMAKE_CXX_COMPILER NAMES ${KVO2ASCII_CROSS_PREFIX}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${KVO2ASCII_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program of the build is linked statically, the event-file generators run under qemu
# included; so kvo2ascii is linked fully static too (KVO2ASCII_LINK=full, whatever is asked).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(KVO2ASCII_LINK_DEFAULT full)
find_program(CMAKE_CROSSCOMPILING_EMULATOR NAMES qemu-${CMAKE_SYSTEM_PROCESSOR}
  qemu-${CMAKE_SYSTEM_PROCESSOR}-static)

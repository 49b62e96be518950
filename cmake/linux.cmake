# Builds goboard for the Linux machine that GOBOARD_TARGET names by its GNU
# triplet, such as s390x-linux-gnu (packaging/machines lists those of a
# release), with Debian's compiler for that machine, g++-TRIPLET, whichever
# machine the build runs on.  qemu-user runs what it builds for another:
# qemu-s390x -L /usr/s390x-linux-gnu.
#
# CMake reads this file again for each of its checks, in a project of their
# own; the triplet reaches them in the environment.
if(NOT GOBOARD_TARGET)
  set(GOBOARD_TARGET $ENV{GOBOARD_TARGET})
endif()
if(NOT GOBOARD_TARGET)
  message(FATAL_ERROR "cmake/linux.cmake builds for the machine -DGOBOARD_TARGET=TRIPLET names")
endif()
set(ENV{GOBOARD_TARGET} ${GOBOARD_TARGET})

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${GOBOARD_TARGET})
set(CMAKE_CXX_COMPILER ${GOBOARD_TARGET}-g++)
# Another machine's libraries and headers are in /usr/TRIPLET; this
# machine's are where they always are.
if(IS_DIRECTORY /usr/${GOBOARD_TARGET}/include)
  set(CMAKE_FIND_ROOT_PATH /usr/${GOBOARD_TARGET})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
endif()
# Some machines, 32-bit ARM among them, call the compiler's helpers for
# what they have no instruction for, such as 64-bit division.  They are
# linked into the program, not taken from libgcc_s, so that goboard needs
# the C library alone on every machine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc")

# Cross-builds goboard for 32-bit ARM Linux with hard float (Debian's
# armhf: ARMv7-A, VFPv3-D16, Thumb-2) with Debian's
# g++-arm-linux-gnueabihf.  qemu-arm -L /usr/arm-linux-gnueabihf runs what
# it builds.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# 32-bit ARM has no 64-bit division instruction; the compiler's helpers
# for it are linked in, so that goboard needs the C library alone here as
# it does on the other machines.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc")

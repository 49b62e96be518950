# goboard for 64-bit ARM Linux, linked statically against glibc: one binary
# that runs on any Linux for that machine, whatever C library it has.
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake)
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -static")

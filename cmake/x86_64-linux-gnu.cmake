# Builds goboard for x86-64 Linux with Debian's compiler for that
# machine, whichever machine the build runs on.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-linux-gnu-g++)

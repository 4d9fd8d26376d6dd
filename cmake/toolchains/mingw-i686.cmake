# Cross build for 32-bit Windows with Debian's mingw-w64 compiler (the
# POSIX-thread flavour, for std::thread), linked statically so that each
# program is one .exe; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The main thread reserves 8 MiB of stack as on Linux and as the helper's
# script threads do (the parser and the semantic pass measure their depth
# against that); the linker's default is 2 MiB. Every program is stripped
# (cmake/Modules.cmake): a test program is linked with -s, since each static
# one would otherwise carry hundreds of megabytes of debug information, and
# the two shipped programs keep theirs in a separate file beside the image.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--stack,8388608")

find_program(MW_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MW_WINE})

# Cross build for 64-bit Windows with Debian's mingw-w64:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
# The -posix compilers, whose C++ runtime has std::thread and std::mutex (GoogleTest needs them).
# The programs are linked statically, so that they run with nothing installed beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LODRIN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LODRIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LODRIN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LODRIN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LODRIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# -O2 for Release: at -O3 GCC 12 warns falsely about std::string's own copies (-Wrestrict,
# GCC bug 105651), which stops a build with warnings as errors.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of Release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of Release builds")

# Test programs run under Wine on the build machine.
find_program(LODRIN_WINE wine)
if(LODRIN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LODRIN_WINE})
endif()

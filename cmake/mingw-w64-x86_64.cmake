# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix thread model, which the
# C++ standard library's std::thread and std::mutex need).
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5
#
# scripts/build-windows.sh does this, with the static image libraries the build needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORVELANTE_MINGW_TRIPLE x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${MORVELANTE_MINGW_TRIPLE}-gcc-posix)
find_program(CMAKE_CXX_COMPILER NAMES ${MORVELANTE_MINGW_TRIPLE}-g++-posix)
find_program(CMAKE_RC_COMPILER NAMES ${MORVELANTE_MINGW_TRIPLE}-windres)
if(NOT CMAKE_C_COMPILER OR NOT CMAKE_CXX_COMPILER OR NOT CMAKE_RC_COMPILER)
    message(FATAL_ERROR "The MinGW-w64 cross compiler (posix threads) was not found: "
                        "install Debian's g++-mingw-w64-x86-64-posix package "
                        "(apt-get install g++-mingw-w64-x86-64-posix)")
endif()

# Headers and libraries come from the MinGW sysroot only; programs (juceaide, the code
# generators) are the build machine's. Packages are searched in both places, because JUCE's
# CMake package is installed for the build machine and its modules are plain sources.
set(CMAKE_FIND_ROOT_PATH /usr/${MORVELANTE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Everything links statically: the plug-in DLLs and the test program then need only Windows'
# own DLLs, not MinGW's libstdc++, libgcc or winpthread beside them. Given here, -static
# reaches every final link, so the static zlib is chosen over its import library throughout.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

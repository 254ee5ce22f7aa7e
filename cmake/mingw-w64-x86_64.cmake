# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix threads: the win32 flavour lacks
# std::thread). Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake (scripts/build --windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests and test discovery run the .exe files through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# Self-contained executables: no libstdc++, libgcc or winpthread DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# -O0 overflows the COFF string table of the Beast/coroutine translation units.
set(CMAKE_CXX_FLAGS_DEBUG_INIT "-Og -g")
# The Windows build is made in Release (scripts/build --windows). -O1 and no debug information:
# mingw takes twice as long as the native compiler over Beast and Asio, and the backend waits on
# drives and sockets, not on its code.
set(CMAKE_CXX_FLAGS_RELEASE "-O1 -DNDEBUG" CACHE STRING "")

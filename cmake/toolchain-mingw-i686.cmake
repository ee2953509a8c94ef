# Cross-builds the Windows program (tolvi.scr) with mingw-w64 on Debian:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
# 32-bit by default; -DTOLVI_WIN64=ON makes a 64-bit build from the same file.
# Built programs run under Wine, so ctest runs the cross-built tests there.
set(TOLVI_WIN64 OFF CACHE BOOL "Build for 64-bit Windows (x86_64) instead of 32-bit (i686)")

set(CMAKE_SYSTEM_NAME Windows)
if(TOLVI_WIN64)
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
  set(TOLVI_MINGW_TRIPLE x86_64-w64-mingw32)
else()
  set(CMAKE_SYSTEM_PROCESSOR i686)
  set(TOLVI_MINGW_TRIPLE i686-w64-mingw32)
endif()

# The posix-thread variant: std::thread and friends work without extra headers.
set(CMAKE_C_COMPILER ${TOLVI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOLVI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TOLVI_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TOLVI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 for the vector copies (the i686 default is x87 and no SSE).
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
# One file that imports only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(TOLVI_WINE NAMES wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVI_WINE})

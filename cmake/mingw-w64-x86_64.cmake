# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which has
# std::thread and std::mutex). The programs link statically, so that they import nothing
# but system DLLs, and the tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTRELO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTRELO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTRELO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTRELO_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VANTRELO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Cross build for 64-bit Windows with the MinGW-w64 toolchain of Debian, in
# its posix thread model (std::thread, std::mutex and the semaphores need it).
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZOPL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZOPL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZOPL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZOPL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZOPL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run on a Windows machine without the compiler's DLLs beside
# them: the C++ runtime, libgcc and winpthread are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the Windows programs under Wine, where it is installed
# (tests/windows/run_tests.sh sets up its prefix and server).
find_program(ZOPL_WINE wine)
if(ZOPL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZOPL_WINE})
endif()

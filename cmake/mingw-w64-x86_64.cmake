# Cross-building for 64-bit Windows with Debian's mingw-w64. The posix-thread
# compilers: Qt needs std::thread and friends, which the win32-thread ones lack.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(korvel_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${korvel_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${korvel_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${korvel_mingw}-windres)
set(CMAKE_AR ${korvel_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${korvel_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the mingw sysroot and the prefixes given in
# CMAKE_PREFIX_PATH (the cross-built Qt and giflib); tools from the host.
# KORVEL_WINDOWS_PREFIXES: the cross-built libraries' install folders.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVEL_WINDOWS_PREFIXES)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${korvel_mingw} ${KORVEL_WINDOWS_PREFIXES})
list(APPEND CMAKE_PREFIX_PATH ${KORVEL_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: no mingw runtime DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Cross build for 64-bit Windows with mingw-w64 (posix threads), as packaged
# by Debian. The build writes a Wine wrapper and uses it as the emulator, so
# ctest runs the Windows executables under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(EKZIP_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${EKZIP_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${EKZIP_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${EKZIP_MINGW_TRIPLE}-windres)

# Headers and libraries (zlib included) come from the mingw-w64 tree; the
# host's programs stay usable. Packages may also come from an install prefix
# outside that tree (the consumer test installs into a temporary one).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${EKZIP_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Folders holding the runtime DLLs that mingw-w64 programs load.
set(EKZIP_MINGW_RUNTIME_DIRS
  /usr/lib/gcc/${EKZIP_MINGW_TRIPLE}/12-posix
  /usr/${EKZIP_MINGW_TRIPLE}/lib)

# Cross-compiles for 32-bit Windows with Debian's mingw-w64: the Windows that still
# runs DOS programs natively (NTVDM), where a board runs the news program without
# an emulator.
#   cmake -S . -B build/windows-x86 -G Ninja -DBUILD_TESTING=OFF \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(ORVANE_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVANE_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${ORVANE_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${ORVANE_MINGW_PREFIX}-windres)

# Headers and libraries from the cross environment only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ORVANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Cross-compiles for 32-bit Windows with Debian's mingw-w64: the Windows that still
# runs DOS programs natively (NTVDM), where a board runs the news program without
# an emulator.
#   cmake -S . -B build/windows-x86 -G Ninja -DBUILD_TESTING=OFF \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ORVANE_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Cross-compiles for 32-bit ARM Linux with the soft-float EABI (Debian armel, ARMv5TE
# code) with Debian's cross compiler (g++-arm-linux-gnueabi):
#   cmake -S . -B build/armel -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake
# Fully static (-DORVANE_STATIC=ON), these programs run on every 32-bit ARM Linux,
# the ARMv6 Raspberry Pi 1 and Zero included, whatever its floating point ABI. The
# programs run here under qemu-arm (qemu-user), with -cpu arm1176 as on those boards.
set(ORVANE_CROSS_TRIPLE arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)

# Cross-compiles for 32-bit ARM Linux with hardware floating point (Debian armhf)
# with Debian's cross compiler (g++-arm-linux-gnueabihf):
#   cmake -S . -B build/armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
# ARMv7 code (Thumb-2): an ARMv6 board (Raspberry Pi 1, Zero) needs the armel build.
# The programs run here under qemu-arm (qemu-user).
set(ORVANE_CROSS_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)

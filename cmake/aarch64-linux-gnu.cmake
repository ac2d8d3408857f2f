# Cross-compiles for 64-bit ARM Linux (Debian arm64) with Debian's cross compiler
# (g++-aarch64-linux-gnu):
#   cmake -S . -B build/arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# The programs run here under qemu-aarch64 (qemu-user).
set(ORVANE_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)

// The screen image decoder over random images, counts and start cells.
//
// Input: column, row, count (two bytes, low first), then the image. The image goes
// into a heap buffer of exactly its own size, so AddressSanitizer stops any read
// past it; the count is passed as it came, so it may be larger than the image, and
// the decoder must stop at whichever limit comes first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "console/headless.h"
#include "screen_image.h"

// The link wraps console::PutCell, so every store the decoder makes passes through
// here: one outside the screen is caught even though the screen model would
// quietly drop it.
extern "C" void __real__ZN7console7PutCellEhhNS_4CellE(std::uint8_t x, std::uint8_t y, console::Cell cell);
extern "C" void __wrap__ZN7console7PutCellEhhNS_4CellE(std::uint8_t x, std::uint8_t y, console::Cell cell) {
    if (x < 1 || x > console::kColumns || y < 1 || y > console::kRows) std::abort();
    __real__ZN7console7PutCellEhhNS_4CellE(x, y, cell);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint8_t column = data[0];
    const std::uint8_t row = data[1];
    const std::size_t wanted = data[2] | (data[3] << 8);
    const std::size_t length = std::min(wanted, size - 4);

    auto image = std::make_unique<std::uint8_t[]>(length);
    std::memcpy(image.get(), data + 4, length);

    console::headless::Start();
    installer::DecodeScreenImage(std::span(image.get(), length), column, row,
                                 static_cast<std::uint16_t>(wanted));

    // The decoder stores cells and nothing else.
    const console::ScreenModel& screen = console::headless::Screen();
    if (screen.cursor != 0 || screen.attribute != 0x07) std::abort();
    return 0;
}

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
#include "console/screen_model.h"
#include "screen_image.h"

namespace {

console::ScreenModel drawn;

// Every store the decoder makes comes here: one outside the screen is caught even
// though the screen model would quietly drop it.
void StoreOnScreen(std::uint8_t x, std::uint8_t y, console::Cell cell) {
    if (x < 1 || x > console::kColumns || y < 1 || y > console::kRows) std::abort();
    console::ModelPutCell(drawn, x, y, cell);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint8_t column = data[0];
    const std::uint8_t row = data[1];
    const std::size_t wanted = data[2] | (data[3] << 8);
    const std::size_t length = std::min(wanted, size - 4);

    auto image = std::make_unique<std::uint8_t[]>(length);
    std::memcpy(image.get(), data + 4, length);

    console::headless::Start();
    drawn = console::ScreenModel{};
    installer::DecodeScreenImage(std::span(image.get(), length), column, row,
                                 static_cast<std::uint16_t>(wanted), StoreOnScreen);

    // The decoder stores cells into the sink it is given and does nothing else: the
    // console's screen stays untouched, and so do the sink's cursor and colors.
    if (!(console::headless::Screen() == console::ScreenModel{})) std::abort();
    if (drawn.cursor != 0 || drawn.attribute != 0x07) std::abort();
    return 0;
}

// The screen image decoder: one forward pass over the coded bytes, each code taking
// effect at once, every cell stored through the sink the caller gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "screen_image.h"

namespace installer {

// Cell indexes are signed 32-bit: a start as far down as row 255 plus 65,535
// next-line codes or 256-cell runs stays far below 2^31, and a start in row 0 gives
// indexes below 0, which are not stored, instead of wrapping round to the bottom.
void DecodeScreenImage(std::span<const std::uint8_t> image, std::uint8_t x, std::uint8_t y,
                       std::uint16_t count, CellSink sink) {
    // Callers hand over at least `count` bytes; a shorter span is a second limit all
    // the same, so that nothing past the image is ever read.
    const std::size_t end = std::min<std::size_t>(count, image.size());
    console::Attribute attribute = 0x00;
    std::int32_t lineStart = (std::int32_t{y} - 1) * console::kColumns + (std::int32_t{x} - 1);
    std::int32_t position = lineStart;

    // Cells off the screen (index below 0 or 2,000 and up) are counted but never
    // stored, so that the codes after them still land where they always would.
    const auto store = [&](std::uint8_t character) {
        if (position >= 0 && position < console::kCellCount) {
            sink(static_cast<std::uint8_t>(position % console::kColumns + 1),
                 static_cast<std::uint8_t>(position / console::kColumns + 1), console::Cell{character, attribute});
        }
        ++position;
    };
    const auto storeRun = [&](std::uint8_t n, std::uint8_t character) {
        for (int i = 0; i <= n; ++i) store(character);
    };

    std::size_t next = 0;
    while (next < end) {
        const std::uint8_t b = image[next++];
        if (b <= 0x0F) {
            attribute = static_cast<console::Attribute>((attribute & 0xF0) | b);
        } else if (b <= 0x17) {
            attribute = static_cast<console::Attribute>((attribute & 0x8F) | ((b - 0x10) << 4));
        } else if (b == 0x18) {
            lineStart += console::kColumns;
            position = lineStart;
        } else if (b == 0x19) {
            // A run code cut off by the end of the count stops the image there: its
            // operand is not part of what the caller handed over.
            if (end - next < 1) return;
            storeRun(image[next], 0x20);
            next += 1;
        } else if (b == 0x1A) {
            if (end - next < 2) return;
            storeRun(image[next], image[next + 1]);
            next += 2;
        } else if (b == 0x1B) {
            attribute ^= 0x80;
        } else if (b >= 0x20) {
            store(b);
        }
        // 0x1C-0x1F use up their byte and do nothing.
    }
}

}  // namespace installer

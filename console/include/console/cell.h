// The screen's cells: a code page 437 character and its color attribute, and the
// size of the 80 x 25 text screen they make up.
#pragma once

#include <cstdint>

namespace console {

// Bits 0-3 foreground (0-15), bits 4-6 background (0-7), bit 7 blink.
using Attribute = std::uint8_t;

// One screen position: a code page 437 character byte and its attribute.
struct Cell {
    std::uint8_t character = 0x20;
    Attribute attribute = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kCellCount = kColumns * kRows;

}  // namespace console

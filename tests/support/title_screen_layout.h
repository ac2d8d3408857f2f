// The finished title screen, cell by cell, written from its layout (header, rule,
// chart) rather than by decoding the chart's image.
#pragma once

#include <cstdint>
#include <string>

#include "screen_diff.h"

namespace screen_test {

inline constexpr std::uint8_t kFrameColor = 8;

// The separator line that starts at column 20 of rows 4 and 13.
inline void SeparatorLine(Cells& cells, int y) {
    Fill(cells, 20, y, 2, 0x20, kFrameColor);
    Fill(cells, 22, y, 1, 0xFA, kFrameColor);
    Fill(cells, 23, y, 2, 0xC4, kFrameColor);
    Fill(cells, 25, y, 12, 0xCD, kFrameColor);
    Fill(cells, 37, y, 22, 0xC4, kFrameColor);
    Fill(cells, 59, y, 1, 0xFA, kFrameColor);
}

// Header, rule and chart over black blanks.
inline Cells TitleScreen() {
    Cells cells;
    cells.fill({0x20, 0x00});

    Fill(cells, 1, 1, 80, 0xDB, 0x11);
    Text(cells, 7, 1, "Orvane Installation", 0x1F);
    Fill(cells, 1, 2, 80, 0xC4, 0x08);

    Fill(cells, 4, 4, 1, 0xD5, kFrameColor);
    Fill(cells, 5, 4, 14, 0xCD, kFrameColor);
    Fill(cells, 19, 4, 1, 0xB8, kFrameColor);
    SeparatorLine(cells, 4);
    SeparatorLine(cells, 13);
    for (int row = 5; row <= 19; ++row) {
        const int k = row - 4;
        const char key = "0123456789ABCDEF"[k];
        Fill(cells, 4, row, 1, 0xB3, kFrameColor);
        Fill(cells, 5, row, 1, 0x20, kFrameColor);
        Text(cells, 6, row, "[", 3);
        Text(cells, 7, row, std::string(1, key), 11);
        Text(cells, 8, row, "] ", 3);
        Text(cells, 10, row, "Example  ", static_cast<std::uint8_t>(k));
        Fill(cells, 19, row, 1, 0xB3, kFrameColor);
    }
    Fill(cells, 4, 20, 1, 0xD4, kFrameColor);
    Fill(cells, 5, 20, 14, 0xCD, kFrameColor);
    Fill(cells, 19, 20, 1, 0xBE, kFrameColor);
    return cells;
}

}  // namespace screen_test

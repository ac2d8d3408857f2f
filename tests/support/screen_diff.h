// Comparing a screen with the cells a test expects, reported cell by cell.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/screen_model.h"

namespace screen_test {

using Cells = std::array<console::Cell, console::kCellCount>;

inline int Index(int x, int y) { return (y - 1) * console::kColumns + (x - 1); }

// Sets `length` cells from column x, row y in reading order to one character.
inline void Fill(Cells& cells, int x, int y, int length, std::uint8_t character,
                 console::Attribute attribute) {
    for (int i = 0; i < length; ++i) cells.at(Index(x, y) + i) = {character, attribute};
}

inline void Text(Cells& cells, int x, int y, std::string_view text, console::Attribute attribute) {
    for (std::size_t i = 0; i < text.size(); ++i)
        cells.at(Index(x, y) + static_cast<int>(i)) = {static_cast<std::uint8_t>(text[i]), attribute};
}

// The characters of `length` cells of `screen` from column x, row y on, in reading
// order (past column 80 the next row's), as their code page 437 bytes.
inline std::string TextAt(const console::ScreenModel& screen, int x, int y, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(screen.cells.at(Index(x, y) + i).character);
    return text;
}

// The first few cells that differ, as "column,row: got char/attr, want char/attr";
// empty when the screens agree.
inline std::string Differences(const Cells& got, const Cells& want) {
    std::string out;
    constexpr int kShown = 12;
    int differing = 0;
    for (int i = 0; i < console::kCellCount; ++i) {
        if (got[i] == want[i]) continue;
        if (++differing > kShown) continue;
        char line[96];
        std::snprintf(line, sizeof line, "  %d,%d: got %02X/%02X, want %02X/%02X\n",
                      i % console::kColumns + 1, i / console::kColumns + 1, got[i].character,
                      got[i].attribute, want[i].character, want[i].attribute);
        out += line;
    }
    if (differing > kShown) out += "  ... " + std::to_string(differing - kShown) + " more\n";
    return out;
}

}  // namespace screen_test

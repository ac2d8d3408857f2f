// The screen as a value: 2,000 cells in reading order, a cursor and the current
// attribute, with the operations that change it. No I/O happens here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/cell.h"

namespace console {

// The current attribute at the start: light gray on black, the colors a PC text
// screen is left in.
inline constexpr Attribute kStartAttribute = 0x07;

struct ScreenModel {
    std::array<Cell, kCellCount> cells{};  // index = (row - 1) * 80 + (column - 1)
    int cursor = 0;                         // cell index of the cursor, 0-1999
    Attribute attribute = kStartAttribute;
    // Until the program sets a color, the start attribute's colors stand for the
    // terminal's own (the PC took them from the screen it found): cells in the
    // start foreground or background are shown in the terminal's default colors.
    bool foregroundSet = false;
    bool backgroundSet = false;

    const Cell& At(int x, int y) const { return cells[(y - 1) * kColumns + (x - 1)]; }
    int CursorColumn() const { return cursor % kColumns + 1; }
    int CursorRow() const { return cursor / kColumns + 1; }
    friend bool operator==(const ScreenModel&, const ScreenModel&) = default;
};

void ModelSetForeground(ScreenModel& m, std::uint8_t fg);
void ModelSetBackground(ScreenModel& m, std::uint8_t bg);
void ModelClearScreen(ScreenModel& m);
void ModelMoveCursor(ScreenModel& m, std::uint8_t x, std::uint8_t y);
void ModelWriteText(ScreenModel& m, std::string_view s);
void ModelNewLine(ScreenModel& m);  // column 1 of the next row, scrolling at the bottom
void ModelPutCell(ScreenModel& m, std::uint8_t x, std::uint8_t y, Cell cell);

}  // namespace console

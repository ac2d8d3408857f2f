#include "console/screen_model.h"

#include <algorithm>

namespace console {
namespace {

// Moves every row up one; the new bottom row is blank in the current attribute.
void ScrollUp(ScreenModel& m) {
    std::copy(m.cells.begin() + kColumns, m.cells.end(), m.cells.begin());
    std::fill(m.cells.end() - kColumns, m.cells.end(), Cell{0x20, m.attribute});
}

// The cursor has reached `index`; below row 25 it scrolls back onto the last row.
void PlaceCursor(ScreenModel& m, int index) {
    if (index >= kCellCount) {
        ScrollUp(m);
        index -= kColumns;
    }
    m.cursor = index;
}

}  // namespace

void ModelSetForeground(ScreenModel& m, std::uint8_t fg) {
    m.attribute = static_cast<Attribute>((m.attribute & 0x70) | (fg & 0x0F));
    m.foregroundSet = true;
}

void ModelSetBackground(ScreenModel& m, std::uint8_t bg) {
    m.attribute = static_cast<Attribute>((m.attribute & 0x8F) | ((bg & 0x07) << 4));
    m.backgroundSet = true;
}

void ModelClearScreen(ScreenModel& m) {
    m.cells.fill(Cell{0x20, m.attribute});
    m.cursor = 0;
}

void ModelMoveCursor(ScreenModel& m, std::uint8_t x, std::uint8_t y) {
    if (x < 1 || x > kColumns || y < 1 || y > kRows) return;
    m.cursor = (y - 1) * kColumns + (x - 1);
}

void ModelWriteText(ScreenModel& m, std::string_view s) {
    for (char c : s) {
        m.cells[m.cursor] = Cell{static_cast<std::uint8_t>(c), m.attribute};
        PlaceCursor(m, m.cursor + 1);
    }
}

void ModelNewLine(ScreenModel& m) {
    PlaceCursor(m, (m.cursor / kColumns + 1) * kColumns);
}

void ModelPutCell(ScreenModel& m, std::uint8_t x, std::uint8_t y, Cell cell) {
    if (x < 1 || x > kColumns || y < 1 || y > kRows) return;
    m.cells[(y - 1) * kColumns + (x - 1)] = cell;
}

}  // namespace console

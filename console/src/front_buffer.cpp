#include "front_buffer.h"

#include "console/cp437.h"

namespace console {

bool BlankGlyph(std::uint8_t character) { return Cp437Glyph(character) == U' '; }

Cell ShownCell(Cell cell) {
    if (BlankGlyph(cell.character)) cell.character = 0x20;
    return cell;
}

int LowestUsedRow(const ScreenModel& model, int columns, int rows) {
    for (int y = rows - 1; y >= 0; --y) {
        for (int x = 0; x < columns; ++x) {
            const Cell& cell = model.cells[y * kColumns + x];
            if (!BlankGlyph(cell.character) || (cell.attribute & 0x70) != 0) return y;
        }
    }
    return -1;
}

}  // namespace console

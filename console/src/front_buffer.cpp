#include "front_buffer.h"

namespace console {

OwnColors ShownAsOwn(Attribute attribute, OwnColors own) {
    return {own.foreground && (attribute & 0x0F) == (kStartAttribute & 0x0F),
            own.background && (attribute & 0x70) == (kStartAttribute & 0x70)};
}

bool TakeOwnColors(FrontBuffer& front, OwnColors& own, const ScreenModel& model) {
    const OwnColors now = OwnColorsOf(model);
    if (now == own) return false;
    // The colors that stop being the display's own: every cell shown in one of them.
    const OwnColors changed{now.foreground != own.foreground, now.background != own.background};
    for (Cell& shown : front) {
        const OwnColors was = ShownAsOwn(shown.attribute, changed);
        if (was.foreground || was.background) {
            shown.character = 0x00;  // never in a front (a blank is kept as 0x20): taken again
        }
    }
    own = now;
    return true;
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

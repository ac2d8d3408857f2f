/*
 * Turns the emulated terminal's state into plain values that can be compared and priced. Feed
 * advances the terminal while Snapshot and CurrentPen only read it, so a pen or screen from before
 * some bytes must be taken before feeding them.
 */
#include "shown_screen.h"

#include <cstdint>
#include <string>

#include "cp437_terminal.h"

namespace bench {
namespace {

int PaletteColor(int index, bool isDefault, std::uint32_t rgb) {
    // Default wins over any index. The bit above the 24 of rgb keeps direct colors apart from
    // indexes: rgb 0x000001 gives 0x1000001, not palette color 1.
    if (isDefault) return -1;
    if (index >= 0) return index;
    return 0x1000000 | static_cast<int>(rgb);
}

}  // namespace

bool Same(const ShownCell& a, const ShownCell& b) {
    // Testing a alone for blank is enough, since the texts are already equal here.
    return a.text == b.text && a.bg == b.bg && (a.Blank() || (a.fg == b.fg && a.blink == b.blink));
}

void Emulator::Feed(std::string_view bytes) {
    terminal_.Feed(cp437_ ? cp437_terminal::AsCp437Terminal(bytes) : std::string(bytes));
}

Screen Emulator::Snapshot() const {
    Screen shown;
    for (int y = 0; y < kShownRows; ++y) {
        for (int x = 0; x < kShownColumns; ++x) {
            const pty_terminal::CellView cell = terminal_.Cell(x + 1, y + 1);
            ShownCell& out = shown.cells[static_cast<std::size_t>(y * kShownColumns + x)];
            out.text = cell.text.empty() || cell.text == "\u00A0" ? std::string(" ") : cell.text;
            // Counted after blanks are unified, so a no-break space costs one byte, not two.
            out.bytes = cp437_ ? 1 : out.text.size();
            out.fg = PaletteColor(cell.fg, cell.fg_default, cell.fg_rgb);
            // Bold 3 becomes 11; the default (-1) and direct colors stay as they are.
            if (cp437_ && cell.bold && out.fg >= 0 && out.fg < 8) out.fg += 8;
            out.bg = PaletteColor(cell.bg, cell.bg_default, cell.bg_rgb);
            out.blink = cell.blink;
        }
    }
    shown.cursorX = terminal_.CursorColumn() - 1;
    shown.cursorY = terminal_.CursorRow() - 1;
    return shown;
}

Pen Emulator::CurrentPen() const {
    const pty_terminal::CellView pen = terminal_.Pen();
    return {PaletteColor(pen.fg, pen.fg_default, pen.fg_rgb), PaletteColor(pen.bg, pen.bg_default, pen.bg_rgb),
            pen.blink};
}

}  // namespace bench

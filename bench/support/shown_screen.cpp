#include "shown_screen.h"

#include <vterm.h>

#include <cstdint>

#include "console/cp437.h"

namespace bench {
namespace {

int PaletteColor(const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
    return 0x1000000 | color.rgb.red << 16 | color.rgb.green << 8 | color.rgb.blue;
}

}  // namespace

bool Same(const ShownCell& a, const ShownCell& b) {
    return a.text == b.text && a.bg == b.bg && (a.Blank() || (a.fg == b.fg && a.blink == b.blink));
}

Emulator::Emulator() : vt_(vterm_new(kShownRows, kShownColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
}

Emulator::~Emulator() { vterm_free(vt_); }

void Emulator::Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

Screen Emulator::Snapshot() const {
    Screen shown;
    for (int y = 0; y < kShownRows; ++y) {
        for (int x = 0; x < kShownColumns; ++x) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{y, x}, &cell);
            ShownCell& out = shown.cells[static_cast<std::size_t>(y * kShownColumns + x)];
            out.text.clear();
            for (std::uint32_t c : cell.chars) {
                if (c == 0) break;
                console::AppendUtf8(out.text, c);
            }
            if (out.text.empty() || out.text == "\u00A0") out.text.assign(1, ' ');
            out.fg = PaletteColor(cell.fg, true);
            out.bg = PaletteColor(cell.bg, false);
            out.blink = cell.attrs.blink != 0;
        }
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
    shown.cursorX = cursor.col;
    shown.cursorY = cursor.row;
    return shown;
}

Pen Emulator::CurrentPen() const {
    VTermState* state = vterm_obtain_state(vt_);
    VTermValue fg{}, bg{}, blink{};
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
    return {PaletteColor(fg.color, true), PaletteColor(bg.color, false), blink.boolean != 0};
}

}  // namespace bench

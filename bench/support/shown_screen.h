// What an 80 x 25 terminal shows, as a terminal emulator we did not write sees it:
// each cell's character and colors, the cursor, and the pen the next character
// would be drawn in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal_screen.h"

namespace bench {

inline constexpr int kShownColumns = 80, kShownRows = 25;

// Colors as palette indexes; -1 the terminal's default; 0x1000000 | rgb a direct color.
struct Pen {
    int fg = -1, bg = -1;
    bool blink = false;
};

struct ShownCell {
    std::string text = " ";  // UTF-8; every blank (empty, space, no-break space) as " "
    std::size_t bytes = 1;   // what sending the glyph costs: its UTF-8, or one byte a glyph
    int fg = -1, bg = -1;
    bool blink = false;
    bool Blank() const { return text == " "; }
};

// Whether two cells look the same: a blank shows only its background.
bool Same(const ShownCell& a, const ShownCell& b);

struct Screen {
    std::vector<ShownCell> cells = std::vector<ShownCell>(kShownColumns * kShownRows);
    int cursorX = 0, cursorY = 0;

    const ShownCell& At(int x, int y) const { return cells[static_cast<std::size_t>(y * kShownColumns + x)]; }
};

// libvterm, fed the bytes a program wrote, through the tests' terminal screen; seen
// as the cost model's values. A code page 437 terminal (`cp437`) takes one byte a
// glyph, through the system's IBM437 charmap, and shows bold as the bright color;
// `quirks` are the terminal's ways that libvterm lacks (an erase in its own colors).
class Emulator {
public:
    explicit Emulator(bool cp437 = false, pty_terminal::Quirks quirks = {})
        : cp437_(cp437), terminal_(kShownRows, kShownColumns, quirks) {}
    void Feed(std::string_view bytes);
    Screen Snapshot() const;
    Pen CurrentPen() const;

private:
    bool cp437_;
    pty_terminal::Screen terminal_;
};

}  // namespace bench

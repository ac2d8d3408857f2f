// The least bytes that draw one shown screen over another, by a cost model of its
// own: the bound the terminal output of the console is measured against.
//
// Each changed cell costs its glyph's bytes (UTF-8, or one at a code page 437
// terminal); a change of colors one SGR with
// only the parameters that change; a jump the shortest cursor sequence (CUP, CHA,
// CUF, CUB) or rewriting the cells in between where they already show the pen's
// colors (in the ANSI-BBS dialect at a code page 437 terminal: bright as SGR 1,
// SGR 0 to take bright, blink or a color back). Or: an erase of the whole screen in one background, then the same for
// whatever is not that blank (a terminal that erases in its own colors: in those).
// The cheaper of the two.
#pragma once

#include <cstddef>

#include "shown_screen.h"

namespace bench {

// The terminal as the drawing leaves it.
struct Drawer {
    Pen pen;
    int x = 0, y = 0;  // the cursor; x == kShownColumns once past the last column
    bool ansiBbs = false;  // colors as a code page 437 BBS terminal takes them (see BbsSgr)
    bool erasesInOwnColors = false;  // an erase leaves the terminal's own colors (no BCE)
};

// The bytes that make `from` show as `to`, drawn by `d`, which is left as they leave it.
std::size_t LeastBytes(Drawer& d, const Screen& from, const Screen& to);

}  // namespace bench

#include "least_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace bench {
namespace {

std::size_t Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

std::size_t ColorParameter(int color, bool foreground) {
    if (color < 8) return 2;                                // 39 49, 30-37 40-47
    if (color < 16) return foreground ? 2 : 3;              // 90-97, 100-107
    if (color < 256) return 5 + Digits(color);              // 38;5;N
    return 7 + Digits(color >> 16 & 0xFF) + Digits(color >> 8 & 0xFF) + Digits(color & 0xFF);  // 38;2;R;G;B
}

// The same in the ANSI-BBS dialect of code page 437 terminals, where a bright
// foreground (8-15) is SGR 1 with 30-37, and only SGR 0 takes back bright, blink
// or a color by number (to the terminal's own, -1): the pen then starts afresh.
std::size_t BbsSgr(Drawer& d, const Pen& want, bool inked) {
    const Pen& from = d.pen;
    bool reset = from.bg >= 0 && want.bg < 0;
    if (inked) {
        reset = reset || (from.fg >= 8 && want.fg < 8) || (from.blink && !want.blink) || (from.fg >= 0 && want.fg < 0);
    }
    Pen was = reset ? Pen{} : from;
    std::size_t parameters = reset ? 1 : 0, count = reset ? 1 : 0;
    auto change = [&](std::size_t length) {
        parameters += length;
        ++count;
    };
    if (inked && want.fg >= 8 && was.fg < 8) change(1);
    if (inked && want.fg >= 0 && (was.fg < 0 || (want.fg & 7) != (was.fg & 7))) change(2);
    if (want.bg != was.bg) change(2);
    if (inked && want.blink && !was.blink) change(1);
    if (inked) {
        d.pen = want;
    } else {
        d.pen = was;
        d.pen.bg = want.bg;
    }
    return count == 0 ? 0 : 3 + parameters + count - 1;
}

// The SGR that gives `d` the colors `cell` shows, and gives them to `d`. A blank
// shows only its background; but where an SGR goes out for it anyway, it takes the
// foreground and blink of `nextInk` (the next changed cell that shows a character)
// along, which would otherwise cost that cell an SGR of its own.
std::size_t Sgr(Drawer& d, const ShownCell& cell, const ShownCell* nextInk) {
    Pen want{cell.fg, cell.bg, cell.blink};
    bool inked = !cell.Blank();
    if (!inked && cell.bg != d.pen.bg && nextInk != nullptr) {
        want.fg = nextInk->fg;
        want.blink = nextInk->blink;
        inked = true;
    }
    if (d.ansiBbs) return BbsSgr(d, want, inked);
    std::size_t parameters = 0, count = 0;
    auto change = [&](std::size_t length) {
        parameters += length;
        ++count;
    };
    if (inked && want.fg != d.pen.fg) change(ColorParameter(want.fg, true));
    if (want.bg != d.pen.bg) change(ColorParameter(want.bg, false));
    if (inked && want.blink != d.pen.blink) change(want.blink ? 1 : 2);
    if (inked) {
        d.pen.fg = want.fg;
        d.pen.blink = want.blink;
    }
    d.pen.bg = want.bg;
    return count == 0 ? 0 : 3 + parameters + count - 1;
}

bool InPen(const Drawer& d, const ShownCell& cell) {
    return cell.bg == d.pen.bg && (cell.Blank() || (cell.fg == d.pen.fg && cell.blink == d.pen.blink));
}

std::size_t Jump(Drawer& d, int x, int y, const Screen& shown) {
    if (d.x == x && d.y == y) return 0;
    std::size_t best = 3 + (x > 0 || y > 0 ? Digits(y + 1) : 0) + (x > 0 ? 1 + Digits(x + 1) : 0);  // CUP
    if (d.y == y && d.x < kShownColumns) {
        best = std::min(best, 3 + (x > 0 ? Digits(x + 1) : 0));  // CHA
        int gap = std::abs(x - d.x);
        best = std::min(best, 3 + (gap > 1 ? Digits(gap) : 0));  // CUF, CUB
        if (x > d.x) {
            std::size_t rewrite = 0;
            for (int col = d.x; col < x && rewrite < best; ++col) {
                const ShownCell& cell = shown.At(col, y);
                rewrite = InPen(d, cell) ? rewrite + cell.bytes : best;
            }
            best = std::min(best, rewrite);
        }
    }
    d.x = x;
    d.y = y;
    return best;
}

std::size_t DrawChanges(Drawer& d, const Screen& from, const Screen& to) {
    std::vector<int> changed;  // in reading order
    for (int i = 0; i < kShownColumns * kShownRows; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (!Same(from.cells[at], to.cells[at])) changed.push_back(i);
    }
    std::vector<const ShownCell*> nextInk(changed.size(), nullptr);
    const ShownCell* ink = nullptr;
    for (std::size_t k = changed.size(); k-- > 0;) {
        nextInk[k] = ink;
        const ShownCell& cell = to.cells[static_cast<std::size_t>(changed[k])];
        if (!cell.Blank()) ink = &cell;
    }
    std::size_t bytes = 0;
    for (std::size_t k = 0; k < changed.size(); ++k) {
        const ShownCell& cell = to.cells[static_cast<std::size_t>(changed[k])];
        bytes += Jump(d, changed[k] % kShownColumns, changed[k] / kShownColumns, to) + Sgr(d, cell, nextInk[k]) +
                 cell.bytes;
        ++d.x;
    }
    return bytes + Jump(d, to.cursorX, to.cursorY, to);
}

// The first cell that shows a character where `from` does not look like `to`.
const ShownCell* FirstInk(const Screen& from, const Screen& to) {
    for (std::size_t i = 0; i < to.cells.size(); ++i)
        if (!to.cells[i].Blank() && !Same(from.cells[i], to.cells[i])) return &to.cells[i];
    return nullptr;
}

std::size_t EraseAndDraw(Drawer& d, const Screen& to) {
    std::map<int, int> blanks;
    for (const ShownCell& cell : to.cells)
        if (cell.Blank()) ++blanks[cell.bg];
    ShownCell blank;
    blank.bg = blanks.empty() || d.erasesInOwnColors
                   ? -1
                   : std::max_element(blanks.begin(), blanks.end(), [](auto& a, auto& b) {
                         return a.second < b.second;
                     })->first;
    Screen erased;
    erased.cells.assign(erased.cells.size(), blank);
    std::size_t pen = d.erasesInOwnColors ? 0 : Sgr(d, blank, FirstInk(erased, to));
    return pen + 4 /* ESC [ 2 J */ + DrawChanges(d, erased, to);
}

}  // namespace

std::size_t LeastBytes(Drawer& d, const Screen& from, const Screen& to) {
    Drawer changing = d, erasing = d;
    std::size_t changes = DrawChanges(changing, from, to);
    std::size_t erase = EraseAndDraw(erasing, to);
    d = changes <= erase ? changing : erasing;
    return std::min(changes, erase);
}

}  // namespace bench

// Every byte the renderer sends, and what each does on the terminal. ESC is 0x1B,
// CSI is ESC [; a parameter left out means 1.
//
//   CSI ? 7 l           DECAWM off: a character in the last column never wraps, so
//                       every cell stays where it is put. Sent with the first update.
//   CSI ? 7 h           DECAWM on again, at the close.
//   CSI ? 25 l / h      DECTCEM: the cursor hidden while the model's cursor is off
//                       the terminal (a smaller window), shown again.
//   CSI 2 J             ED: the whole screen cleared in the current pen, before a
//                       full repaint (the first update, after a resize or a lost write,
//                       or where clearing and drawing is cheaper than the difference).
//                       A terminal that erases in its own colors instead (no BCE)
//                       gets the blanks of every other color written after it.
//   CSI Pl ; Pc H       CUP: the cursor to row Pl, column Pc (CSI H is the top left,
//                       CSI Pl H column 1).
//   CSI Pc G            CHA: the cursor to column Pc of its row.
//   CSI Pn C            CUF: the cursor Pn columns right, over cells already right.
//   CSI Ps ; ... m      SGR, the pen for the cells that follow:
//                         0       all off: the terminal's own colors, no bold, no
//                                 blink; starts every pen that is not known, and in
//                                 the ANSI-BBS dialect every pen that takes back bright,
//                                 blink or a color by number
//                         1       bold: the bright foreground (ANSI-BBS dialect only)
//                         5 / 25  blink on / off (25 not in the ANSI-BBS dialect)
//                         30-37   foreground 0-7 (ANSI order: black red green yellow
//                                 blue magenta cyan white)
//                         90-97   bright foreground 8-15 (not in the ANSI-BBS dialect)
//                         40-47   background 0-7
//                         39 / 49 the terminal's own foreground / background, for the
//                                 start colors until the program sets one (not in the
//                                 ANSI-BBS dialect, which reaches them by SGR 0)
//                         38;2;R;G;B / 48;2;R;G;B  the exact VGA colors, where the
//                                 terminal says it takes 24-bit color (not ANSI-BBS)
//                         38;5;130 / 48;5;130  brown, where the terminal says it has
//                                 the 256-color palette but not 24-bit color (not
//                                 ANSI-BBS); the other colors as above
//                       A blank whose foreground is its background goes in a pen of
//                       that background with another foreground, so that a terminal
//                       that draws the cursor in the cell's foreground shows it. A
//                       blank on the terminal's own background is erased in SGR 0,
//                       the terminal's own colors, foreground too, and drawn so where
//                       that costs no more.
//   LF                  at the close only, when the last row holds something: the
//                       terminal scrolls one line so that its own text goes below.
//   BEL                 the bell, a tone's sound where no tone generator sounds it:
//                       after the drawing it belongs to, in the same write.
//   characters          one per cell: UTF-8 glyphs (1-3 bytes), or one byte in the
//                       code page 437 and ASCII encodings (see charset.h); never a
//                       control byte. Also written in place of a cursor move where
//                       rewriting the cells in between is shorter.
//
//   CSI 0 m CSI ? 7 h CSI ? 25 h
//                       kRestoreModes: the pen, autowrap and cursor back in one go,
//                       where nothing else can be sent (from a signal's handler).
//
// Nothing else: no scrolling, no line insert or delete, no scroll region, no
// alternate screen, no query the terminal would answer.
#include "terminal_renderer.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "console/cp437.h"

namespace console::terminal_renderer {
namespace {

// PC colors run black, blue, green, cyan, red, magenta, brown, gray; ANSI colors
// run black, red, green, yellow, blue, magenta, cyan, white.
constexpr int kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Brown in the 256-color palette (#AF5F00), where the 16 colors have dark yellow.
constexpr int kBrown = 6;
constexpr int kBrown256 = 130;

struct Rgb {
    int red, green, blue;
};

// The VGA text palette: color 6 is brown, not the dark yellow of ANSI terminals.
constexpr Rgb kVgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

constexpr int Foreground(int attribute) { return attribute & 0x0F; }
constexpr int Background(int attribute) { return (attribute >> 4) & 0x07; }
constexpr bool Blink(int attribute) { return (attribute & 0x80) != 0; }

void AppendNumber(std::string& out, int n) {
    char digits[12];
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// A pen as the terminal holds it: each color by its number, or -1 for the
// terminal's own; bold only in the ANSI-BBS dialect, where it is what brightens.
struct Sgr {
    int foreground = -1, background = -1;
    bool bold = false, blink = false;
};

Sgr SgrOf(const TerminalView& view, int attribute) {
    Sgr sgr;
    if (attribute == kOwnPen) return sgr;
    const int fg = Foreground(attribute), bg = Background(attribute);
    const OwnColors own = ShownAsOwn(static_cast<Attribute>(attribute), view.own);
    if (!own.foreground) {
        sgr.foreground = view.ansiBbs ? fg & 7 : fg;
        sgr.bold = view.ansiBbs && fg >= 8;
    }
    if (!own.background) sgr.background = bg;
    sgr.blink = Blink(attribute);
    return sgr;
}

void AppendColor(std::string& out, bool foreground, int color, ColorDepth colors) {
    if (colors == ColorDepth::Direct) {
        const Rgb& rgb = kVgaPalette[color];
        out += foreground ? "38;2;" : "48;2;";
        AppendNumber(out, rgb.red);
        out += ';';
        AppendNumber(out, rgb.green);
        out += ';';
        AppendNumber(out, rgb.blue);
    } else if (colors == ColorDepth::Indexed256 && color == kBrown) {
        out += foreground ? "38;5;" : "48;5;";
        AppendNumber(out, kBrown256);
    } else if (foreground) {
        // Bright foregrounds by their own numbers: many terminals show bold as bold.
        AppendNumber(out, (color >= 8 ? 90 : 30) + kAnsiColor[color & 7]);
    } else {
        AppendNumber(out, 40 + kAnsiColor[color]);
    }
}

void AppendPen(std::string& out, const TerminalView& view, int from, int to) {
    const Sgr want = SgrOf(view, to);
    Sgr was = from < 0 ? Sgr{} : SgrOf(view, from);
    // An unknown pen starts from SGR 0, which also clears any bold, underline or
    // reverse video left behind by whatever ran before. ANSI-BBS terminals know no
    // SGR 22, 25, 39 or 49: there only SGR 0 takes bright, blink or a color back.
    bool reset = from < 0 || (view.ansiBbs && ((was.bold && !want.bold) || (was.blink && !want.blink) ||
                                               (was.foreground >= 0 && want.foreground < 0) ||
                                               (was.background >= 0 && want.background < 0)));
    out += "\x1b[";
    bool any = false;
    auto next = [&] {
        if (any) out += ';';
        any = true;
    };
    if (reset) {
        out += '0';
        any = true;
        was = Sgr{};
    }
    const ColorDepth colors = view.ansiBbs ? ColorDepth::Ansi16 : view.capabilities.colors;
    if (want.bold && !was.bold) {
        next();
        out += '1';
    }
    if (was.foreground != want.foreground) {
        next();
        if (want.foreground < 0) out += "39";
        else AppendColor(out, true, want.foreground, colors);
    }
    if (was.background != want.background) {
        next();
        if (want.background < 0) out += "49";
        else AppendColor(out, false, want.background, colors);
    }
    if (was.blink != want.blink) {
        next();
        out += want.blink ? "5" : "25";
    }
    out += 'm';
}

void SetPen(TerminalView& view, int pen, std::string& out) {
    if (view.pen == pen) return;
    AppendPen(out, view, view.pen, pen);
    view.pen = pen;
}

int VisibleColumns(const TerminalView& view) { return std::min(view.columns, kColumns); }
int VisibleRows(const TerminalView& view) { return std::min(view.rows, kRows); }

// --- Blanks whose foreground is their background -----------------------------------
// Such a blank looks the same in any foreground, but terminals that draw the cursor
// in the foreground of the cell under it would show no cursor there (the installer
// asks its questions on a screen cleared to black on black). It is drawn in a pen
// of its background and blink whose foreground differs, chosen so that it costs no
// SGR of its own where it can.

bool NeedsVisibleForeground(const Cell& cell) {
    return BlankGlyph(cell.character) && Foreground(cell.attribute) == Background(cell.attribute);
}

// --- Blanks on the terminal's own background -------------------------------------
// Such a blank shows no foreground either, but a terminal keeps the pen's foreground
// in the cells it erases or is written, and draws the cursor in it: after the
// program, the shell's cursor over them would be the program's light gray on a
// light terminal. Drawn in the terminal's own colors (kOwnPen) where that costs no
// more, and erased in them always.

bool OnOwnBackground(const TerminalView& view, const Cell& cell) {
    return BlankGlyph(cell.character) && !Blink(cell.attribute) && ShownAsOwn(cell.attribute, view.own).background;
}

// Whether the terminal, drawing in `pen` (-1 unknown), shows `cell` as it is: in its
// own attribute; for a blank that needs a visible foreground, in its background and
// blink with a foreground by number that differs; for a blank on the terminal's own
// background, also in the terminal's own colors.
bool ShowsAs(const TerminalView& view, int pen, const Cell& cell) {
    if (pen == kOwnPen) return OnOwnBackground(view, cell);
    if (!NeedsVisibleForeground(cell)) return pen == cell.attribute;
    return pen >= 0 && Background(pen) == Background(cell.attribute) && Blink(pen) == Blink(cell.attribute) &&
           Foreground(pen) != Background(pen) && SgrOf(view, pen).foreground >= 0;
}

int SgrCost(const TerminalView& view, int from, int to) {
    if (from == to) return 0;
    std::string sgr;
    AppendPen(sgr, view, from, to);
    return static_cast<int>(sgr.size());
}

// The cell a terminal that wraps at once would scroll on: in the ANSI-BBS dialect
// never written.
bool NeverWritten(const TerminalView& view, int x, int y) {
    return view.ansiBbs && x == view.columns - 1 && y == view.rows - 1;
}

// Of the cells from `index` on that the next changes draw, the first drawn in its own
// attribute: what a blank that needs a visible foreground takes its pen after.
std::optional<Cell> NextDrawnInItsAttribute(const TerminalView& view, const ScreenModel& model, int index) {
    const int columns = VisibleColumns(view);
    const int rows = VisibleRows(view);
    for (int i = index; i < rows * kColumns; ++i) {
        const int x = i % kColumns, y = i / kColumns;
        if (x >= columns || NeverWritten(view, x, y)) continue;
        const Cell shown = ShownCell(model.cells[i]);
        if (shown != view.front[i] && !NeedsVisibleForeground(shown)) return shown;
    }
    return std::nullopt;
}

// The pen to draw `cell` in, the update drawing the model's changed cells from
// index `following` on after it: the cell's own attribute; for a blank that needs a
// visible foreground or stands on the terminal's own background, the pen in use
// where that shows it, else the pen that shows it at the least cost for its own SGR
// and that of the next cell drawn in its own attribute (the terminal's own colors
// first, then light gray, when they cost the same).
int PenFor(const TerminalView& view, const Cell& cell, const ScreenModel& model, int following) {
    const bool ownBackground = OnOwnBackground(view, cell);
    if (!NeedsVisibleForeground(cell) && !ownBackground) return cell.attribute;
    if (ShowsAs(view, view.pen, cell)) return view.pen;
    const std::optional<Cell> next = NextDrawnInItsAttribute(view, model, following);
    int best = cell.attribute;
    int bestCost = std::numeric_limits<int>::max();
    const auto consider = [&](int pen) {
        if (!ShowsAs(view, pen, cell)) return;
        const int cost = SgrCost(view, view.pen, pen) + (next ? SgrCost(view, pen, next->attribute) : 0);
        if (cost < bestCost) {
            best = pen;
            bestCost = cost;
        }
    };
    if (ownBackground) consider(kOwnPen);
    for (int i = 0; i < 16; ++i) {
        const int fg = (Foreground(kStartAttribute) + i) % 16;
        consider((cell.attribute & 0xF0) | fg);
    }
    return best;
}

// --- Cursor motion --------------------------------------------------------------
// Positions are 0-based; the sequences take 1-based parameters, a missing one is 1.

int CupCost(int x, int y) {
    if (x == 0) return y == 0 ? 3 : 3 + Digits(y + 1);
    return 4 + Digits(y + 1) + Digits(x + 1);
}

void AppendCup(std::string& out, int x, int y) {
    out += "\x1b[";
    if (x > 0 || y > 0) AppendNumber(out, y + 1);
    if (x > 0) {
        out += ';';
        AppendNumber(out, x + 1);
    }
    out += 'H';
}

int ChaCost(int x) { return x == 0 ? 3 : 3 + Digits(x + 1); }

void AppendCha(std::string& out, int x) {
    out += "\x1b[";
    if (x > 0) AppendNumber(out, x + 1);
    out += 'G';
}

int CufCost(int n) { return n == 1 ? 3 : 3 + Digits(n); }

void AppendCuf(std::string& out, int n) {
    out += "\x1b[";
    if (n > 1) AppendNumber(out, n);
    out += 'C';
}

void AppendGlyph(TerminalView& view, int x, int y, std::string& out) {
    AppendCharacter(out, view.front[y * kColumns + x].character, view.charset);
    // With autowrap off the cursor sticks at the terminal's last column; take
    // nothing for granted there and position afresh.
    if (x + 1 < view.columns) {
        view.cursorX = x + 1;
    } else {
        view.cursorX = view.cursorY = -1;
    }
}

// Writing the cells between the cursor and the target again costs their glyphs'
// bytes; worth it only where they are shown already in the pen in use.
int RewriteCost(const TerminalView& view, int x, int y, int limit) {
    int cost = 0;
    for (int col = view.cursorX; col < x; ++col) {
        const Cell& cell = view.front[y * kColumns + col];
        if (!ShowsAs(view, view.pen, cell)) return limit;
        cost += CharacterBytes(cell.character, view.charset);
        if (cost >= limit) return limit;
    }
    return cost;
}

void MoveTo(TerminalView& view, int x, int y, std::string& out) {
    if (view.cursorX == x && view.cursorY == y) return;
    enum class Way { Cup, Cha, Cuf, Rewrite } way = Way::Cup;
    int cost = CupCost(x, y);
    if (view.cursorY == y && view.cursorX >= 0) {
        if (ChaCost(x) < cost) {
            way = Way::Cha;
            cost = ChaCost(x);
        }
        if (x > view.cursorX) {
            int gap = x - view.cursorX;
            if (CufCost(gap) < cost) {
                way = Way::Cuf;
                cost = CufCost(gap);
            }
            if (view.contentKnown && RewriteCost(view, x, y, cost) < cost) way = Way::Rewrite;
        }
    }
    switch (way) {
        case Way::Cup: AppendCup(out, x, y); break;
        case Way::Cha: AppendCha(out, x); break;
        case Way::Cuf: AppendCuf(out, x - view.cursorX); break;
        case Way::Rewrite:
            for (int col = view.cursorX; col < x; ++col) {
                AppendCharacter(out, view.front[y * kColumns + col].character, view.charset);
            }
            break;
    }
    view.cursorX = x;
    view.cursorY = y;
}

void SetCursorShown(TerminalView& view, bool shown, std::string& out) {
    if (view.cursorShown == (shown ? 1 : 0)) return;
    out += shown ? "\x1b[?25h" : "\x1b[?25l";
    view.cursorShown = shown ? 1 : 0;
}

// Draws every visible cell that differs from the front, in reading order, then
// puts the terminal's cursor where the model's is.
void AppendChanges(TerminalView& view, const ScreenModel& model, std::string& out) {
    int columns = VisibleColumns(view);
    int rows = VisibleRows(view);
    TakeChanges(view.front, model, columns, rows, [&](int x, int y) {
        // A terminal that wraps at once would scroll on this one: never written, and
        // what the terminal shows there stays unknown (0x00 is never a shown cell).
        if (NeverWritten(view, x, y)) {
            view.front[y * kColumns + x].character = 0x00;
            return;
        }
        MoveTo(view, x, y, out);
        SetPen(view, PenFor(view, view.front[y * kColumns + x], model, y * kColumns + x + 1), out);
        AppendGlyph(view, x, y, out);
    });
    int x = model.cursor % kColumns;
    int y = model.cursor / kColumns;
    bool onTerminal = x < columns && y < rows;
    if (onTerminal) MoveTo(view, x, y, out);
    SetCursorShown(view, onTerminal, out);
}

// Clears the terminal in the attribute most of the blank cells have, so that only
// the rest needs drawing. Terminals differ in whether ED keeps blink: clear in a
// pen without it.
void AppendRepaint(TerminalView& view, const ScreenModel& model, std::string& out) {
    int columns = VisibleColumns(view);
    int rows = VisibleRows(view);
    std::array<int, 128> blanks{};
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const Cell& cell = model.cells[y * kColumns + x];
            if (BlankGlyph(cell.character) && !Blink(cell.attribute)) ++blanks[cell.attribute];
        }
    }
    auto clearIn = static_cast<Attribute>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
    if (blanks[clearIn] == 0) clearIn = model.cells[0].attribute & 0x7F;
    if (view.capabilities.erasesInBackground) {
        view.front.fill(Cell{0x20, clearIn});
        SetPen(view, OnOwnBackground(view, view.front[0]) ? kOwnPen : PenFor(view, view.front[0], model, 0), out);
    } else if (view.own.foreground && view.own.background) {
        // The erase leaves the terminal's own colors, which are the start colors.
        view.front.fill(Cell{0x20, kStartAttribute});
        SetPen(view, kStartAttribute, out);
    } else {
        // The erase leaves the terminal's own colors, which no cell of the model is
        // shown in: every cell is written (0x00 is never a shown cell).
        view.front.fill(Cell{0x00, 0x00});
    }
    out += "\x1b[2J";
    view.contentKnown = true;
    AppendChanges(view, model, out);
}

}  // namespace

TerminalView NewView(int columns, int rows, TerminalCapabilities capabilities, Charset charset) {
    TerminalView view;
    view.columns = columns;
    view.rows = rows;
    view.capabilities = capabilities;
    view.charset = charset;
    view.ansiBbs = charset == Charset::Cp437;
    return view;
}

void Resize(TerminalView& view, int columns, int rows) {
    view = NewView(columns, rows, view.capabilities, view.charset);
}

void Invalidate(TerminalView& view) { Resize(view, view.columns, view.rows); }

void AppendUpdate(TerminalView& view, const ScreenModel& model, std::string& out) {
    // The program set its first color: cells shown in a start color change from the
    // terminal's own to the color by number, and the pen means something else. A
    // repaint takes every cell again anyway: there only the colors change.
    if (!view.contentKnown && OwnColorsOf(model) != view.own) {
        view.own = OwnColorsOf(model);
        view.pen = -1;
    } else if (TakeOwnColors(view.front, view.own, model)) {
        view.pen = -1;
    }
    if (!view.autowrapOff) {
        // The terminal must never wrap or scroll by itself: every cell stays where
        // it was put, even in the last column of the last row.
        out += "\x1b[?7l";
        view.autowrapOff = true;
    }
    if (!view.contentKnown) return AppendRepaint(view, model, out);

    std::size_t start = out.size();
    TerminalView before = view;
    AppendChanges(view, model, out);
    // A cleared screen or a scroll changes most cells; clearing and drawing what
    // is not blank can then be far cheaper than drawing the difference.
    constexpr std::size_t kWorthComparing = 64;
    if (out.size() - start <= kWorthComparing) return;
    std::string repaint;
    TerminalView repainted = before;
    AppendRepaint(repainted, model, repaint);
    if (repaint.size() >= out.size() - start) return;
    out.resize(start);
    out += repaint;
    view = repainted;
}

void AppendClose(TerminalView& view, const ScreenModel& model, std::string& out) {
    int lowest = LowestUsedRow(model, VisibleColumns(view), VisibleRows(view));
    // Default colors first, so that a line the terminal scrolls in is plain.
    out += "\x1b[0m";
    view.pen = -1;
    if (lowest + 1 < view.rows) {
        MoveTo(view, 0, lowest + 1, out);
    } else {
        MoveTo(view, 0, view.rows - 1, out);
        out += '\n';
        view.contentKnown = false;
        view.cursorX = view.cursorY = -1;
    }
    out += "\x1b[?7h";
    view.autowrapOff = false;
    SetCursorShown(view, true, out);  // already shown unless the cursor was off the terminal
}

void AppendBell(std::string& out) { out += '\a'; }

const std::string_view kRestoreModes = "\x1b[0m\x1b[?7h\x1b[?25h";

}  // namespace console::terminal_renderer

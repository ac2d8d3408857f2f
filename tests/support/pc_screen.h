// What a terminal must show for the PC's 80 x 25 cells: the ANSI color of each PC
// color, the VGA palette for direct colors, and the comparison of an emulator's
// screen with the cells it should show.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "console/console.h"
#include "pc_glyphs.h"
#include "console/screen_model.h"
#include "terminal_screen.h"

namespace pc_screen {

// The ANSI palette index of a PC color 0-15: the PC numbers blue, green, red as bits
// 0, 1, 2 and ANSI the other way round; the bright half is +8 in both.
constexpr int AnsiIndex(int pc) {
    constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[pc & 7] + (pc & 8);
}

// How a terminal is sent the PC's colors: the 16 ANSI colors; the same with brown
// as its index in the 256-color palette (kBrown256); or the VGA palette's values.
enum class Colors { Ansi16, Ansi256, Direct };

inline constexpr int kBrown = 6;
inline constexpr int kBrown256 = 130;  // #AF5F00 in xterm's 256-color palette

// The ANSI index a terminal shows for a PC color, by index.
constexpr int IndexOf(int pc, Colors colors) {
    return colors == Colors::Ansi256 && pc == kBrown ? kBrown256 : AnsiIndex(pc);
}

// The VGA text palette as 0xRRGGBB: what a direct-color terminal is sent.
inline constexpr std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace detail {

// Set by index to `pc`'s ANSI color, or directly to its VGA color; never the default.
inline bool ColorIs(int index, bool direct, std::uint32_t rgb, int pc, Colors colors) {
    return colors == Colors::Direct ? direct && rgb == kVgaPalette[static_cast<std::size_t>(pc)]
                                    : index == IndexOf(pc, colors);
}

inline std::string ColorName(int index, bool isDefault, std::uint32_t rgb) {
    if (isDefault) return "default";
    if (index >= 0) return std::to_string(index);
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return hex;
}

}  // namespace detail

// Whether a cell's foreground shows against its background: a color by number
// (never the terminal's own, which may be anything) of another value, or bold, the
// bright color. Terminals that draw the cursor in the foreground of the cell under
// it show a cursor there.
inline bool ForegroundShows(const pty_terminal::CellView& cell) {
    return !cell.fg_default && (cell.bold || cell.fg_rgb != cell.bg_rgb);
}

// A blank whose foreground is its background: it looks the same in any foreground,
// and must be shown in one that shows (ForegroundShows).
inline bool NeedsVisibleForeground(console::Cell cell) {
    return Glyph(cell.character) == " " && (cell.attribute & 0x0F) == ((cell.attribute >> 4) & 0x07);
}

// Which of the start attribute's colors the cells show as the terminal's own (the
// model's, until the program sets a color): a cell in such a color must show the
// terminal's default there, not the color by number.
struct OwnColors {
    bool foreground = false, background = false;
    static OwnColors Of(const console::ScreenModel& model) { return {!model.foregroundSet, !model.backgroundSet}; }
};

// The first few cells, within what fits the terminal, where `screen` does not show
// `cells` (index = (row - 1) * 80 + column - 1): each cell's glyph as written out in
// pc_glyphs.h (an empty cell counts as a blank), its foreground and background as
// `colors` sends them, blink as the attribute's bit 7, and nothing bold, in reverse
// video or of double width. A blank's foreground is compared too: every cell is
// drawn in its whole attribute, but for a blank whose foreground is its background,
// which shows in any foreground that shows, and a blank on the terminal's own
// background, which may also be in the terminal's own foreground (it shows none).
// Empty when the terminal shows the cells.
inline std::string ScreenDifference(const pty_terminal::Screen& screen,
                                    std::span<const console::Cell, console::kCellCount> cells,
                                    Colors colors, OwnColors own = {}) {
    constexpr int kShown = 12;
    const int columns = std::min(screen.Columns(), console::kColumns);
    const int rows = std::min(screen.Rows(), console::kRows);
    std::string out;
    int differing = 0;
    for (int y = 1; y <= rows; ++y) {
        for (int x = 1; x <= columns; ++x) {
            const console::Cell want = cells[static_cast<std::size_t>((y - 1) * console::kColumns + x - 1)];
            const pty_terminal::CellView got = screen.Cell(x, y);
            const std::string glyph(Glyph(want.character));
            const int fg = want.attribute & 0x0F, bg = (want.attribute >> 4) & 0x07;
            const bool blink = (want.attribute & 0x80) != 0;
            const bool ownFg = own.foreground && fg == (console::kStartAttribute & 0x0F);
            const bool ownBg = own.background && bg == (console::kStartAttribute >> 4);
            const bool anyFg = NeedsVisibleForeground(want);
            const bool blankOnOwn = ownBg && glyph == " " && !blink;
            const bool fgRight = (blankOnOwn && got.fg_default) ||
                                 (anyFg   ? ForegroundShows(got)
                                  : ownFg ? got.fg_default
                                          : detail::ColorIs(got.fg, got.FgDirect(), got.fg_rgb, fg, colors));
            const bool same = (got.text.empty() ? std::string(" ") : got.text) == glyph && fgRight &&
                              (ownBg ? got.bg_default
                                     : detail::ColorIs(got.bg, got.BgDirect(), got.bg_rgb, bg, colors)) &&
                              got.blink == blink && !got.bold && !got.reverse && got.width == 1;
            if (same || ++differing > kShown) continue;
            std::string flags = std::string(got.blink ? " blink" : "") + (got.bold ? " bold" : "") +
                                (got.reverse ? " reverse" : "") +
                                (got.width != 1 ? " width " + std::to_string(got.width) : "");
            const auto wanted = [colors](int pc, bool ownColor) {
                if (ownColor) return std::string("default");
                return colors == Colors::Direct ? detail::ColorName(-1, false, kVgaPalette[static_cast<std::size_t>(pc)])
                                                : std::to_string(IndexOf(pc, colors));
            };
            out += "  " + std::to_string(x) + "," + std::to_string(y) + ": got \"" + got.text + "\" fg " +
                   detail::ColorName(got.fg, got.fg_default, got.fg_rgb) + " bg " +
                   detail::ColorName(got.bg, got.bg_default, got.bg_rgb) + flags + ", want \"" + glyph +
                   "\" fg " + (anyFg ? "any that shows" : wanted(fg, ownFg)) + " bg " + wanted(bg, ownBg) +
                   (blink ? " blink" : "") + " (byte " +
                   std::to_string(want.character) + " attribute " + std::to_string(want.attribute) + ")\n";
        }
    }
    if (differing > kShown) out += "  ... " + std::to_string(differing - kShown) + " more\n";
    return out;
}

}  // namespace pc_screen

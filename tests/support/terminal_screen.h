// What a terminal shows for the bytes it is sent, as libvterm, an emulator we did
// not write, sees it: cells with their characters and colors, the cursor, the pen,
// the bells. A Session feeds one with a program's output; tests and benchmarks of
// code that only makes bytes feed one directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pty_terminal {

struct CellView {
    std::string text;  // the cell's character as UTF-8 ("" for an empty cell; treat as blank)
    // Palette index 0-255 when the color was set by index (SGR 30-37, 40-47,
    // 90-97, 100-107, 38;5;N), -1 for the default or a direct RGB color.
    // Bold (SGR 1) does not brighten the index: "1;31" is fg 1 with bold.
    int fg = -1, bg = -1;
    std::uint32_t fg_rgb = 0, bg_rgb = 0;  // 0xRRGGBB through the emulator's palette, always filled
    bool fg_default = false, bg_default = false;
    bool blink = false, bold = false, reverse = false;
    int width = 1;  // columns the character takes: 2 for a double-width one

    // Set by SGR 38;2 / 48;2 rather than by index or as the default.
    bool FgDirect() const { return fg < 0 && !fg_default; }
    bool BgDirect() const { return bg < 0 && !bg_default; }
};

// Ways in which terminals people use differ from libvterm, each played on top of it.
struct Quirks {
    // A character written in the last column while autowrap is on moves the cursor
    // to the next line at once (and scrolls at the last row), as the DOS ANSI driver
    // and BBS terminals do; libvterm, as xterm, waits for the next character.
    bool wrapsAtOnce = false;
    // An erase (ED, EL, ECH) clears in the terminal's own colors, not in the pen's
    // background: no BCE, as GNU screen by default.
    bool erasesInOwnColors = false;
};

class Screen {
public:
    // A blank screen of the given size, the cursor at the top left, visible.
    Screen(int rows, int columns, Quirks quirks = {});
    Screen(Screen&&) noexcept;
    Screen& operator=(Screen&&) noexcept;
    ~Screen();

    // Feeds bytes as a terminal receives them. A UTF-8 character cut off at the end
    // is held back until its rest arrives, as a real terminal waits for it: libvterm
    // alone would show the halves of a split character as two U+FFFD.
    void Feed(std::string_view bytes);
    // What the emulator answered (cursor position, device attributes) since the
    // last call: a real terminal sends it back as the program's input.
    std::string TakeAnswers();

    CellView Cell(int column, int row) const;  // 1-based; throws std::out_of_range
    // The colors and flags the next character would be drawn in (text "").
    CellView Pen() const;
    std::string RowText(int row) const;  // UTF-8, empty cells as blanks, full width
    std::string ScreenText() const;      // every row, each ended by '\n'
    int CursorColumn() const;            // 1-based
    int CursorRow() const;               // 1-based
    bool CursorVisible() const;
    int Rows() const;
    int Columns() const;
    int BellCount() const;         // BEL characters the emulator acted on
    int LinesScrolledOff() const;  // lines that left the top of the main screen

    void Resize(int rows, int columns);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pty_terminal

#include "probe_screen.h"

#include <cstdint>

#include "console/console.h"

namespace probe {
namespace {

// Blocks, card suits, box corners: one a foreground.
constexpr std::string_view kMarks = "\xDB\xB1\xB0\xFE\x04\x03\x06\xEC\xF7\xE4\x9B\xAE\xAF\xDA\xC5\xBF";

}  // namespace

void DrawProbeScreen() {
    using namespace console;
    SetBackground(1);
    SetForeground(15);
    ClearScreen();
    WriteLine(kProbeLines[0]);

    // Rows 2-9: each background under all 16 foregrounds, three cells apiece.
    for (std::uint8_t bg = 0; bg < 8; ++bg) {
        MoveCursor(1, static_cast<std::uint8_t>(2 + bg));
        SetBackground(bg);
        for (std::uint8_t fg = 0; fg < 16; ++fg) {
            SetForeground(fg);
            WriteText(fg < 10 ? "#0" : "#A");
            WriteText(kMarks.substr(fg, 1));
        }
    }

    // Rows 11-14: all 256 character bytes, 64 a row, in attributes that vary, blink too.
    for (int byte = 0; byte < 256; ++byte) {
        auto attribute = static_cast<Attribute>(byte * 37 + 11);
        PutCell(static_cast<std::uint8_t>(1 + byte % 64), static_cast<std::uint8_t>(11 + byte / 64),
                Cell{static_cast<std::uint8_t>(byte), attribute});
    }

    // From row 24 on the lines push the screen up twice.
    SetBackground(0);
    MoveCursor(1, 24);
    for (int line = 1; line <= 3; ++line) {
        SetForeground(static_cast<std::uint8_t>(9 + line));
        WriteLine(kProbeLines[line]);
    }

    MoveCursor(40, 16);
    SetForeground(14);
    WriteText(kPrompt);
    Beep(880, 30);
}

}  // namespace probe

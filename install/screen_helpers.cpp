/*
 * Sets the cursor or the colors first, so that the write or clear that follows uses them.
 */
#include "console/console.h"
#include "screen_helpers.h"

namespace installer {

// Both colors are still 0 on return, until the caller sets others.
void ClearToBlack() {
    console::SetForeground(0);
    console::SetBackground(0);
    console::ClearScreen();
}

void RepeatAt(std::uint8_t x, std::uint8_t y, std::uint8_t n, std::string_view s) {
    // Moved once, ahead of the loop: n = 0 still moves the cursor.
    console::MoveCursor(x, y);
    for (int i = 0; i < n; ++i) console::WriteText(s);
}

void WriteLineAt(std::uint8_t x, std::uint8_t y, std::string_view s) {
    console::MoveCursor(x, y);
    console::WriteLine(s);
}

void WriteAt(std::uint8_t x, std::uint8_t y, std::string_view s) {
    console::MoveCursor(x, y);
    console::WriteText(s);
}

void SetColors(std::uint8_t fg, std::uint8_t bg) {
    console::SetForeground(fg);
    console::SetBackground(bg);
}

}  // namespace installer

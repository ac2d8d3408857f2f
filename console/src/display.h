// Shows the screen model where standard output is a terminal or a console. Each
// platform keeps what it last showed (front_buffer.h) and sends only the cells that
// changed, its own way: POSIX as ECMA-48 bytes to a terminal in one write, Windows
// as the console's own cells. Plain output has no display.
#pragma once

#include "console/screen_model.h"

namespace console::display {

// When standard output is a terminal or console: makes it ready for drawing,
// registers the undo steps, and returns true. Otherwise changes nothing, returns false.
bool Open();

// Brings the display up to date with `model`; in full after the terminal or the
// console's window changed size.
void Present(const ScreenModel& model);

// The beep of a display whose speaker is its bell: the drawing of `model`, then the
// bell, both sent by the next Present in one write (POSIX). Where the platform
// beeps through the system instead (Windows), only the drawing, at once.
void Bell(const ScreenModel& model);

// The last Present, then the cursor to the start of the line below the lowest row
// that shows anything, and the terminal's or console's own colors (and modes) back.
void Close(const ScreenModel& model);

}  // namespace console::display

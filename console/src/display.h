// Shows the screen model in a terminal with ECMA-48 sequences: only the cells that
// changed since the terminal last saw them, in one write.
#pragma once

#include "console/screen_model.h"

namespace console::display {

// When standard output is a terminal: sets it up for drawing (autowrap off),
// registers the undo steps, and returns true. Otherwise changes nothing, returns false.
bool Open();

// Brings the terminal up to date with `model` in a single write; repaints in full
// after a resize.
void Present(const ScreenModel& model);

// Queues the drawing of `model` and then the terminal's bell; the next Present
// sends both in one write.
void Bell(const ScreenModel& model);

// The last Present, then the cursor to the start of the line below the lowest row
// that holds anything, and the terminal's own colors, autowrap and cursor back.
void Close(const ScreenModel& model);

}  // namespace console::display

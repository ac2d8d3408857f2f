// Job control, as every full-screen terminal program does it: on SIGTSTP the
// terminal gets back what the program changed (line modes, autowrap, colors,
// cursor, the cursor below the screen's content) and the program stops; when it
// continues (after SIGTSTP, or after a SIGSTOP it could not see coming) it takes
// the terminal's raw mode again and repaints the whole screen from the model.
#pragma once

#include "console/screen_model.h"

namespace console::core {

// Acts on a pending SIGTSTP or SIGCONT. Called at every wait point.
void CheckJobControl();

}  // namespace console::core

namespace console::keyboard {

// The input terminal's modes as they were before the program made it raw, and raw
// again; nothing where the input is no terminal.
void GiveBackInputModes();
void TakeInputModesAgain();

}  // namespace console::keyboard

namespace console::display {

// The last drawing, then what Close sends, but the terminal stays the program's.
void Suspend(const ScreenModel& model);
// Forgets what the terminal shows, its size included: the next Present repaints
// the whole screen.
void Resume();

}  // namespace console::display

// Job control, as every full-screen terminal program does it: on SIGTSTP the
// terminal gets back what the program changed (line modes, autowrap, colors,
// cursor, the cursor below the screen's content) and the program stops; when it
// continues (after SIGTSTP, or after a SIGSTOP it could not see coming) it takes
// the terminal's raw mode again and repaints the whole screen from the model. A step
// of the wait point.
#pragma once

#include "output.h"

namespace console::job_control {

// Acts on a pending SIGTSTP or SIGCONT, giving back and taking again `shown` and
// the input terminal. Returns whether the program is to end instead: a termination
// came with the continue (a shell ends a stopped job with SIGTERM, then SIGCONT).
// The program may be in the background then, so SIGTTOU stays held for the end,
// which gives the terminal its modes back from there too.
bool Answer(Output& shown);

// Whether the program's input terminal belongs to another process group (a shell
// went on with the program in the background): a read of it would stop the program.
bool InBackground();

}  // namespace console::job_control

// The display: the output that shows the model where standard output is a terminal
// (POSIX) or a console (Windows). Each platform keeps what it last showed
// (front_buffer.h) and sends only the cells that changed, its own way: POSIX as
// ECMA-48 bytes to a terminal in one write, Windows as the console's own cells. Its
// speaker is the display's too: a terminal's tone generator or bell, the system's Beep.
#pragma once

#include "charset.h"
#include "console/screen_model.h"
#include "output.h"

namespace console::display {

// When standard output is a terminal or console: makes it ready to show `model`, in
// `charset` where it is a terminal (a console takes Unicode), opens its speaker,
// registers the undo steps and returns the output. Otherwise changes nothing and
// returns nullptr.
Output* Open(const ScreenModel& model, Charset charset);

}  // namespace console::display

// What the console's parts call back into: the one screen model of the run and the
// points where drawing is shown and pending signals take effect.
#pragma once

#include "console/screen_model.h"
#include "encoding.h"

namespace console::core {

ScreenModel& Model();
bool Headless();
bool Terminal();  // the model is shown in a terminal (not plain text, not headless)
// How this run speaks to its terminal, chosen once at the start.
const encoding::TerminalEncoding& Encoding();

// Everything drawn so far reaches the terminal or the plain text log. Called before
// every wait (key read, pause, tone) and at the end.
void PresentNow();

// A pending Ctrl-Break (SIGINT) ends the program: "^C", a line end, exit status 255.
// Checked at every text write and key read.
void CheckBreak();
[[noreturn]] void Break();

// A pending signal that ends the program (SIGTERM, SIGHUP, SIGQUIT ...) ends it at
// once, terminal restored, by the same signal. Checked wherever the program waits.
void CheckTermination();

}  // namespace console::core

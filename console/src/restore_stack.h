// Undo steps for everything the console changes outside the process (terminal
// modes, the speaker). They run newest first, once, on every way out, including
// from a crash signal's handler, so each step must be async-signal-safe.
#pragma once

namespace console::restore_stack {

void Push(void (*undo)());
void RunAll();

}  // namespace console::restore_stack

// Undo steps for everything the console changes outside the process (terminal
// modes, the speaker). They run newest first, once, on every way out, including
// from a crash signal's handler, so each step must be async-signal-safe.
#pragma once

namespace console::restore_stack {

// At most eight steps: the console registers a handful at start, so a ninth is a
// programming error, and the program aborts at once rather than run without it.
void Push(void (*undo)());
void RunAll();

}  // namespace console::restore_stack

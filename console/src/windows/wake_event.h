// How a console control event wakes the main thread. Windows has no signal that
// interrupts a wait, so the control handler, once it has noted the event, sets an
// event that the main thread's waits include, and cancels a blocking read of piped
// input, which no event can wake.
#pragma once

#include <windows.h>

namespace console::signals {

// An auto-reset event: one wait wakes for each control event. Valid after Install.
HANDLE WakeEvent();

// Around a ReadFile of piped input that may block: only that read is ever cancelled,
// never a console or file call in progress.
void BlockingReadBegins();
void BlockingReadEnds();

}  // namespace console::signals

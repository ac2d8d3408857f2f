// The signals the console answers (console control events on Windows). Handlers
// only set flags; the main path acts on them where it waits (and Ctrl-Break where
// it writes text). Two exceptions end the program from the handler itself: a crash,
// and a signal that ends the program while the main path is stuck in a write that
// may never return (a terminal that takes no more output).
#pragma once

namespace console::signals {

void Install();

bool BreakPending();       // a SIGINT arrived; it ends the program, so it stays pending
int PendingTermination();  // a signal that ends the program (SIGTERM, SIGHUP ...) if one arrived, else 0
bool TakeResize();         // a SIGWINCH arrived since the last call

}  // namespace console::signals

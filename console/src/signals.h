// The interruptions the console answers: a Ctrl-Break (POSIX: SIGINT; Windows: the
// Ctrl-C and Ctrl-Break events), a termination (POSIX: SIGTERM, SIGHUP and the other
// signals that end a process; Windows: the console closed, logoff, shutdown) and a
// resize (SIGWINCH; Windows has none, its display reads the window at every
// Present). Handlers only note them; the main path acts on them where it waits (and
// on Ctrl-Break where it writes text). Two exceptions end the program from the
// handler itself: a crash, and (POSIX) a signal that ends the program while the main
// path is stuck in a write that may never return (a terminal that takes no more
// output).
#pragma once

namespace console::signals {

void Install();

bool BreakPending();       // a Ctrl-Break arrived; it ends the program, so it stays pending
int PendingTermination();  // the termination's signal number (SIGTERM on Windows) if one arrived, else 0
bool TakeResize();         // the terminal changed size since the last call

}  // namespace console::signals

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

bool BreakPending();          // a Ctrl-Break arrived; it ends the program, so it stays pending
bool TerminationRequested();  // the program is asked to end; it stays pending too
bool TakeResize();            // the terminal changed size since the last call

// Ends the process as the requested termination ends one, for the parent to see
// (POSIX: by that signal's own death; Windows: with the status of a console event).
// Called once the console is given back.
[[noreturn]] void EndByTermination();

}  // namespace console::signals

// Where the POSIX main path and the signal handlers meet beyond the flags of
// signals.h: the wait point, which must not sleep through a signal that came just
// before it, and a write to standard output, which may block for good.
#pragma once

#include <signal.h>

namespace console::signals {

// Every signal whose flag the main path acts on: held while a wait point looks at
// the flags, and let in only once its wait has begun.
const sigset_t& Answered();

// Installs the handlers of the signals held back since the start (the real-time
// ones) and lets them in: called by every wait before it looks at the flags, so
// that no wait sleeps through one. Until then one is kept by the kernel, and lets
// the program end by it only at its end, once the terminal is given back.
void AnswerHeldBack();
bool HoldingBack();                        // AnswerHeldBack has not run yet
void ForEachHeldBack(void (*visit)(int));  // each signal held back at the start

// Whether a flag is set that the wait point's caller acts on (Ctrl-Break only when
// `breakToo`). Called with Answered() held.
bool Pending(bool breakToo);

// Job control: a SIGTSTP or a SIGCONT arrived since the last call.
bool TakeStop();
bool TakeContinued();

// Around a write to standard output that may block. While it lasts, a signal that
// ends the program (a Ctrl-Break included) ends it from its handler: the restore
// stack runs (line modes back, display modes sent without waiting), nothing else.
// Entering returns false, and enters nothing, when such a signal is already
// pending: the caller sends what it can without waiting, and the signal takes
// effect at the next wait point or at the program's end. A real-time signal that
// comes before the first wait has no handler yet (AnswerHeldBack): it stays held
// until the write returns, and ends the program at its end, the terminal given
// back first. Installing theirs for every write would cost each run the thirty-odd
// calls the hold saves, for signals only a kill sends; SIGTERM and the rest end a
// stuck write at once.
bool EnterBlockingWrite();
void LeaveBlockingWrite();

}  // namespace console::signals

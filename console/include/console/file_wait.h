// The console's part in a file step of the program's own: the waits such a step
// makes, and the signals it holds while it must run whole. Each wait shows what is
// drawn first and answers what the console answers at a key read: a termination or
// a Ctrl-Break that is pending or arrives meanwhile ends the program there, and so
// does a Ctrl-C typed at the terminal (other keys typed are kept for the next
// prompt); job control (POSIX) stops and continues it. No signal or key leaves the
// program blocked for good.
#pragma once

#include <cstdint>

namespace console {

// An open file as the platform names it: a POSIX descriptor, or a Windows HANDLE's
// value.
struct FileHandle {
    std::intptr_t native = -1;
};

// For a call that another program holds up (an open while that program's lease on
// the file breaks, a lock it holds), made without blocking and tried again: waits a
// short while (a few tries a second). A call that blocked would hear no typed key.
void WaitBeforeRetry();

// For a step that writes without blocking (a FIFO whose reader may stall): waits
// until `file` takes more output (or has failed, for the write that follows to
// tell). Windows writes block until the bytes are taken: there it returns at once.
void WaitUntilWritable(FileHandle file);

// While a SignalsHeld lives, every signal the console answers (Ctrl-Break, the
// signals that end the program, job control, a resize) waits, so that none
// interrupts the step (a file replaced through a temporary name). Once the last one
// is released, the console answers them where the program next writes text or
// waits, as it would have. The signals that a failing instruction raises are never
// held. (Windows: the console's control handler only notes an event, which the
// console answers at its next operation; nothing needs holding.)
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

}  // namespace console

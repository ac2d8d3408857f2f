// For a step of the program's own that must run whole once begun (a file replaced
// through a temporary name): while a SignalsHeld lives, every signal the console
// answers (Ctrl-Break, the signals that end the program, job control, a resize)
// waits, so that none interrupts the step. Once it is released, the console answers
// them where the program next writes text or waits, as it would have. The signals
// that a failing instruction raises are never held.
#pragma once

#include <signal.h>

namespace console {

class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_;
};

}  // namespace console

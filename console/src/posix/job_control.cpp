#include "posix/job_control.h"

#include <unistd.h>

#include <csignal>

#include "posix/input_modes.h"
#include "posix/signal_points.h"
#include "signals.h"

namespace console::job_control {
namespace {

// Stops the process as SIGTSTP's default action would; returns once it is
// continued. A process whose group has no shell to continue it is not stopped
// by the kernel, and goes on at once.
void StopHere() {
    struct sigaction ours {}, stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &ours);
    sigset_t tstp, previous;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, &previous);
    std::raise(SIGTSTP);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
}

// A termination that came with the continue ends the program before it takes the
// terminal back: the program is in the background then, where changing the
// terminal's modes would stop it again, for good. SIGTTOU is held for that last
// restore, so that it gives the modes back from the background too.
bool EndsWhileStopped() {
    if (!signals::TerminationRequested()) return false;
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, nullptr);
    return true;
}

// Returns whether the program is to end instead of going on.
bool Continue(Output& shown) {
    if (EndsWhileStopped()) return true;
    // Continued in the background (bg): taking the terminal there would stop the
    // program on SIGTTOU inside the call, where no termination reaches it. It stops
    // itself instead, until it is continued in the foreground or ended.
    while (InBackground()) {
        StopHere();
        if (!signals::TakeContinued()) break;  // not stopped: no shell will continue it
        if (EndsWhileStopped()) return true;
    }
    input_modes::TakeAgain();
    shown.Resume();
    return false;
}

}  // namespace

bool InBackground() {
    if (isatty(STDIN_FILENO) != 1) return false;
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground != -1 && foreground != getpgrp();
}

bool Answer(Output& shown) {
    if (signals::TakeStop()) {
        shown.Silence();
        shown.Suspend();
        input_modes::GiveBack();
        StopHere();
        signals::TakeContinued();  // the SIGCONT that ended the stop: continued below
        if (Continue(shown)) return true;
    }
    if (signals::TakeContinued()) return Continue(shown);
    return false;
}

}  // namespace console::job_control

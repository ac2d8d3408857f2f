#include "posix/job_control.h"

#include <unistd.h>

#include <csignal>

#include "console_core.h"
#include "posix/signal_points.h"
#include "signals.h"
#include "speaker.h"

namespace console::core {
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

// A termination that came with the continue (a shell ends a stopped job with
// SIGTERM, then SIGCONT) ends the program before it takes the terminal back: the
// program is in the background then, where changing the terminal's modes would
// stop it again, for good. SIGTTOU is held for that last restore, so that it
// gives the modes back from the background too.
void EndIfTerminatedWhileStopped() {
    if (signals::PendingTermination() == 0) return;
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, nullptr);
    CheckTermination();
}

// Whether the program's input terminal belongs to another process group (a shell
// went on with the program in the background).
bool InBackground() {
    if (isatty(STDIN_FILENO) != 1) return false;
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground != -1 && foreground != getpgrp();
}

void Continue() {
    EndIfTerminatedWhileStopped();
    // Continued in the background (bg): taking the terminal there would stop the
    // program on SIGTTOU inside the call, where no termination reaches it. It stops
    // itself instead, until it is continued in the foreground or ended.
    while (InBackground()) {
        StopHere();
        if (!signals::TakeContinued()) break;  // not stopped: no shell will continue it
        EndIfTerminatedWhileStopped();
    }
    keyboard::TakeInputModesAgain();
    if (Terminal()) display::Resume();
}

}  // namespace

void CheckJobControl() {
    if (signals::TakeStop()) {
        speaker::Silence();
        if (Terminal()) display::Suspend(Model());
        else PresentNow();
        keyboard::GiveBackInputModes();
        StopHere();
        signals::TakeContinued();  // the SIGCONT that ended the stop: continued below
        Continue();
    }
    if (signals::TakeContinued()) Continue();
}

}  // namespace console::core

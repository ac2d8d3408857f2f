#include "console/file_wait.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "posix/signal_points.h"
#include "signals.h"

namespace console {
namespace {

// The signals that the failing instruction or system call itself raises: held, one
// would leave the program stuck on it.
bool RaisedByAFault(int sig) {
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP}) {
        if (sig == fault) return true;
    }
    return false;
}

// Whether `sig` is one of the real-time signals, whose handlers the first wait
// installs.
bool RealTime([[maybe_unused]] int sig) {
#ifdef SIGRTMIN
    return sig >= SIGRTMIN && sig <= SIGRTMAX;
#else
    return false;
#endif
}

// Run in a child of its own, since it installs the console's handlers. From the
// start, every real-time signal is held back, without a handler yet. Once the
// first wait has installed theirs, every signal the console has a handler for is
// held while a SignalsHeld lives, except those a fault raises, and the mask is as
// it was afterwards.
void CheckHeldSet() {
    signals::Install();
    int wrong = 0;
    sigset_t start;
    sigprocmask(SIG_BLOCK, nullptr, &start);
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action {};
        if (!RealTime(sig) || sigaction(sig, nullptr, &action) != 0) continue;
        if (sigismember(&start, sig) != 1 || action.sa_handler != SIG_DFL) {
            std::fprintf(stderr, "signal %d: not held back at the start\n", sig);
            ++wrong;
        }
    }
    signals::AnswerHeldBack();
    sigset_t before, during, after;
    sigprocmask(SIG_BLOCK, nullptr, &before);
    {
        SignalsHeld held;
        sigprocmask(SIG_BLOCK, nullptr, &during);
    }
    sigprocmask(SIG_BLOCK, nullptr, &after);
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action {};
        if (sigaction(sig, nullptr, &action) != 0) continue;
        if (RealTime(sig) && action.sa_handler == SIG_DFL) {
            std::fprintf(stderr, "signal %d: no handler after the first wait\n", sig);
            ++wrong;
        }
        const bool handled = action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
        const bool shouldHold = handled && !RaisedByAFault(sig);
        if ((sigismember(&during, sig) == 1) != shouldHold || sigismember(&after, sig) != sigismember(&before, sig)) {
            std::fprintf(stderr, "signal %d: held %d, should be %d\n", sig, sigismember(&during, sig), shouldHold);
            ++wrong;
        }
    }
    std::exit(wrong == 0 ? 0 : 1);
}

TEST(SignalsHeld, HoldsEverySignalTheConsoleAnswersAndNoFault) {
    EXPECT_EXIT(CheckHeldSet(), testing::ExitedWithCode(0), "");
}

// The first wait, which installs the real-time signals' handlers and lets them in,
// may come while a SignalsHeld lives (and an inner one has come and gone): they
// stay held with the rest until the hold ends, and are let in then, as after any
// wait.
void CheckFirstWaitWithinAHold() {
    signals::Install();
    sigset_t during, after;
    {
        SignalsHeld outer;
        { SignalsHeld inner; }
        signals::AnswerHeldBack();  // what a wait does first
        sigprocmask(SIG_BLOCK, nullptr, &during);
    }
    sigprocmask(SIG_BLOCK, nullptr, &after);
    int wrong = 0;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!RealTime(sig) && sig != SIGTERM) continue;
        if (sigismember(&during, sig) != 1 || sigismember(&after, sig) != 0) {
            std::fprintf(stderr, "signal %d: held %d during the hold, %d after it\n", sig, sigismember(&during, sig),
                         sigismember(&after, sig));
            ++wrong;
        }
    }
    std::exit(wrong == 0 ? 0 : 1);
}

TEST(SignalsHeld, AFirstWaitWithinAHoldLetsNothingInBeforeItEnds) {
    EXPECT_EXIT(CheckFirstWaitWithinAHold(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace console

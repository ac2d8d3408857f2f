#include "console/file_wait.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>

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

// Run in a child of its own, since it installs the console's handlers: every
// signal the console has a handler for is held while a SignalsHeld lives, except
// those a fault raises, and the mask is as it was afterwards.
void CheckHeldSet() {
    signals::Install();
    sigset_t before, during, after;
    sigprocmask(SIG_BLOCK, nullptr, &before);
    {
        SignalsHeld held;
        sigprocmask(SIG_BLOCK, nullptr, &during);
    }
    sigprocmask(SIG_BLOCK, nullptr, &after);
    int wrong = 0;
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action {};
        if (sigaction(sig, nullptr, &action) != 0) continue;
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

}  // namespace
}  // namespace console

#include "signals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include "console/file_wait.h"
#include "posix/output_without_waiting.h"
#include "posix/signal_points.h"
#include "restore_stack.h"

namespace console::signals {
namespace {

volatile std::sig_atomic_t breakPending = 0;
volatile std::sig_atomic_t terminationPending = 0;
volatile std::sig_atomic_t resizePending = 0;
volatile std::sig_atomic_t stopPending = 0;
volatile std::sig_atomic_t continuedPending = 0;
volatile std::sig_atomic_t inBlockingWrite = 0;

sigset_t answered;

// Every signal whose default action ends the process and that nothing but a kill
// sends: each ends the program the way SIGTERM does, by its own death after the
// terminal is given back.
constexpr int kTerminations[] = {
    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGIO
    SIGIO,
#elif defined(SIGPOLL)
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

// Signals that the failing instruction or system call itself raises (SIGSYS,
// SIGTRAP too): the main path cannot go on to a wait point.
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// Ends the process by `sig`'s default action, for the parent to see. Async-signal-safe.
[[noreturn]] void DieBySignal(int sig) {
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
    std::_Exit(128 + sig);
}

// The main path is stuck in a write: end here, as it would have.
void EndFromHandler(int sig) {
    restore_stack::RunAll();
    if (sig == SIGINT) {
        standard_streams::WriteWithoutWaiting("^C\r\n");
        ::_exit(255);
    }
    DieBySignal(sig);
}

void OnBreak(int) {
    breakPending = 1;
    if (inBlockingWrite) EndFromHandler(SIGINT);
}

void OnTermination(int sig) {
    terminationPending = sig;
    if (inBlockingWrite) EndFromHandler(sig);
}

void OnResize(int) { resizePending = 1; }
void OnStop(int) { stopPending = 1; }
void OnContinue(int) { continuedPending = 1; }

// A crash cannot wait for the main path: give the terminal back here, then die
// by the same signal so the parent sees what happened.
void OnCrash(int sig) {
    restore_stack::RunAll();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void Handle(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // Every other signal waits while a handler runs: a restore that a handler runs
    // (a crash, a stuck write) is never cut short by a second signal that ends the
    // program, as a SIGTERM closely followed by a SIGHUP would.
    sigfillset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read or sleep returns EINTR to the main path
    sigaction(sig, &action, nullptr);
}

// Whether `flag` was set since the last call, clearing it.
bool Take(volatile std::sig_atomic_t& flag) {
    if (!flag) return false;
    flag = 0;
    return true;
}

// Every signal the console answers, with the handler that notes it: the one list
// that the handlers, the wait point's held set and SignalsHeld are made from.
template <typename Visit>
void ForEachAnswered(Visit&& visit) {
    visit(SIGINT, OnBreak);
    for (int sig : kTerminations) visit(sig, OnTermination);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) visit(sig, OnTermination);
#endif
    visit(SIGWINCH, OnResize);
    visit(SIGTSTP, OnStop);
    visit(SIGCONT, OnContinue);
}

}  // namespace

void Install() {
    sigemptyset(&answered);
    ForEachAnswered([](int sig, void (*handler)(int)) {
        Handle(sig, handler);
        sigaddset(&answered, sig);
    });
    for (int sig : kCrashes) Handle(sig, OnCrash);
    // A terminal that went away must end the program through EIO, not kill it
    // before the terminal modes come back.
    Handle(SIGPIPE, SIG_IGN);
    // A file grown past the size limit fails its write with EFBIG, which the
    // program reports, instead of dying half-written.
    Handle(SIGXFSZ, SIG_IGN);
}

bool BreakPending() { return breakPending != 0; }

bool TerminationRequested() { return terminationPending != 0; }

void EndByTermination() { DieBySignal(terminationPending); }

bool TakeResize() { return Take(resizePending); }
bool TakeStop() { return Take(stopPending); }
bool TakeContinued() { return Take(continuedPending); }

const sigset_t& Answered() { return answered; }

bool Pending(bool breakToo) {
    return terminationPending != 0 || resizePending != 0 || stopPending != 0 || continuedPending != 0 ||
           (breakToo && breakPending != 0);
}

bool EnterBlockingWrite() {
    inBlockingWrite = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // One that came before the flag was set found nobody stuck; it is seen here.
    if (terminationPending == 0 && breakPending == 0) return true;
    inBlockingWrite = 0;
    return false;
}

void LeaveBlockingWrite() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    inBlockingWrite = 0;
}

}  // namespace console::signals

namespace console {

namespace {

// The mask before the first SignalsHeld that lives, given back when the last goes.
sigset_t maskBeforeHeld;
int heldCount = 0;

}  // namespace

SignalsHeld::SignalsHeld() {
    if (heldCount++ > 0) return;
    sigset_t held;
    sigemptyset(&held);
    signals::ForEachAnswered([&held](int sig, void (*)(int)) { sigaddset(&held, sig); });
    sigprocmask(SIG_BLOCK, &held, &maskBeforeHeld);
}

SignalsHeld::~SignalsHeld() {
    if (--heldCount == 0) sigprocmask(SIG_SETMASK, &maskBeforeHeld, nullptr);
}

}  // namespace console

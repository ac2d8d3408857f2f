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

// The real-time signals, each of which ends a process by default.
template <typename Visit>
void ForEachRealTime(Visit&& visit) {
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) visit(sig);
#endif
}

bool IsRealTime([[maybe_unused]] int sig) {
#ifdef SIGRTMIN
    return sig >= SIGRTMIN && sig <= SIGRTMAX;
#else
    return false;
#endif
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
    ForEachRealTime([&visit](int sig) { visit(sig, OnTermination); });
    visit(SIGWINCH, OnResize);
    visit(SIGTSTP, OnStop);
    visit(SIGCONT, OnContinue);
}

// The real-time signals held back since the start, their handlers not yet installed.
// There are some thirty of them, a call each to install, and only a kill sends one:
// a run that never waits (the converter's rename) ends before it would need them.
// Held, one that comes is kept by the kernel, delivered to its handler once the
// first wait installs them, or, where none came, at the end, after the terminal
// is given back, by its own default action.
sigset_t heldBack;
volatile std::sig_atomic_t holdingBack = 0;

// The mask before the first SignalsHeld that lives, given back when the last goes.
sigset_t maskBeforeHeld;
int heldCount = 0;

}  // namespace

void ForEachHeldBack(void (*visit)(int)) {
    ForEachRealTime([visit](int sig) {
        if (sigismember(&heldBack, sig)) visit(sig);
    });
}

namespace {

// The last undo step: async-signal-safe, as every undo step is.
void LetInHeldBack() {
    if (holdingBack) sigprocmask(SIG_UNBLOCK, &heldBack, nullptr);
}

}  // namespace

void Install() {
    sigemptyset(&answered);
    sigemptyset(&heldBack);
    ForEachAnswered([](int sig, void (*handler)(int)) {
        sigaddset(&answered, sig);
        if (IsRealTime(sig)) {
            sigaddset(&heldBack, sig);
        } else {
            Handle(sig, handler);
        }
    });
    // Only those the program was started with let in: one that its starter held
    // stays held, as the starter asked.
    sigset_t before;
    sigprocmask(SIG_BLOCK, &heldBack, &before);
    ForEachRealTime([&before](int sig) {
        if (sigismember(&before, sig)) sigdelset(&heldBack, sig);
    });
    holdingBack = 1;
    // Pushed first, so it runs last: a held-back signal ends the program only after
    // everything else is given back.
    restore_stack::Push(LetInHeldBack);
    for (int sig : kCrashes) Handle(sig, OnCrash);
    // A terminal that went away must end the program through EIO, not kill it
    // before the terminal modes come back.
    Handle(SIGPIPE, SIG_IGN);
    // A file grown past the size limit fails its write with EFBIG, which the
    // program reports, instead of dying half-written.
    Handle(SIGXFSZ, SIG_IGN);
}

void AnswerHeldBack() {
    if (!holdingBack) return;
    ForEachHeldBack([](int sig) { Handle(sig, OnTermination); });
    // One that came meanwhile reaches its handler now, and the wait sees its flag;
    // within a SignalsHeld, once the last one goes.
    holdingBack = 0;
    if (heldCount == 0) sigprocmask(SIG_UNBLOCK, &heldBack, nullptr);
}

bool HoldingBack() { return holdingBack != 0; }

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

using signals::heldCount;
using signals::maskBeforeHeld;

SignalsHeld::SignalsHeld() {
    if (heldCount++ > 0) return;
    sigset_t held;
    sigemptyset(&held);
    signals::ForEachAnswered([&held](int sig, void (*)(int)) { sigaddset(&held, sig); });
    sigprocmask(SIG_BLOCK, &held, &maskBeforeHeld);
}

SignalsHeld::~SignalsHeld() {
    if (--heldCount != 0) return;
    // A wait meanwhile may have let the held-back signals in: they stay let in.
    if (!signals::HoldingBack()) {
        signals::ForEachHeldBack([](int sig) { sigdelset(&maskBeforeHeld, sig); });
    }
    sigprocmask(SIG_SETMASK, &maskBeforeHeld, nullptr);
}

}  // namespace console

#include "signals.h"

#include <csignal>
#include <initializer_list>

#include "restore_stack.h"

namespace console::signals {
namespace {

volatile std::sig_atomic_t breakPending = 0;
volatile std::sig_atomic_t terminationPending = 0;
volatile std::sig_atomic_t resizePending = 0;

void OnBreak(int) { breakPending = 1; }
void OnTermination(int sig) { terminationPending = sig; }
void OnResize(int) { resizePending = 1; }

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
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read or sleep returns EINTR to the main path
    sigaction(sig, &action, nullptr);
}

}  // namespace

void Install() {
    Handle(SIGINT, OnBreak);
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) Handle(sig, OnTermination);
    Handle(SIGWINCH, OnResize);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Handle(sig, OnCrash);
    // A terminal that went away must end the program through EIO, not kill it
    // before the terminal modes come back.
    Handle(SIGPIPE, SIG_IGN);
}

bool TakeBreak() {
    if (!breakPending) return false;
    breakPending = 0;
    return true;
}

int PendingTermination() { return terminationPending; }

bool TakeResize() {
    if (!resizePending) return false;
    resizePending = 0;
    return true;
}

}  // namespace console::signals

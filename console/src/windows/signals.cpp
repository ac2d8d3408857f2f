// Console control events in place of signals. Windows calls the handler on a
// thread of its own; like a signal handler, it only notes the event and wakes the
// main thread, which acts where it writes or waits:
//   Ctrl-C, Ctrl-Break             a Ctrl-Break: "^C" and exit status 255
//   console closed, logoff, shutdown  the end of the program, console restored
// A crash (an unhandled exception or abort) runs the restore stack on its way out.
#include <windows.h>

#include <csignal>

#include "console/file_wait.h"
#include "restore_stack.h"
#include "signals.h"
#include "windows/wake_event.h"

namespace console::signals {
namespace {

volatile LONG breakPending = 0;
volatile LONG terminationPending = 0;
volatile LONG blockingRead = 0;
HANDLE wakeEvent = nullptr;
HANDLE mainThread = nullptr;

// Wakes the main thread wherever it waits: in WaitForMultipleObjects through the
// event, in a blocking ReadFile of piped input through a cancellation. The main
// thread may be just about to enter the read, with nothing to cancel yet: retry
// until the read is cancelled or over (a second at most).
void WakeMainThread() {
    SetEvent(wakeEvent);
    for (int tries = 0; tries < 1000 && blockingRead != 0 && mainThread != nullptr; ++tries) {
        if (CancelSynchronousIo(mainThread)) return;
        Sleep(1);
    }
}

BOOL WINAPI OnControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            InterlockedExchange(&breakPending, 1);
            WakeMainThread();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            InterlockedExchange(&terminationPending, 1);
            WakeMainThread();
            // Windows ends the process as soon as this returns. Holding on gives the
            // main thread the time to finish the step it is in (a settings file is
            // never left half replaced) and to end the program itself.
            Sleep(INFINITE);
            return TRUE;
        default: return FALSE;
    }
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
    restore_stack::RunAll();
    return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int sig) {
    restore_stack::RunAll();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

void Install() {
    if (wakeEvent == nullptr) wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (mainThread == nullptr) {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    }
    SetConsoleCtrlHandler(OnControl, TRUE);
    SetUnhandledExceptionFilter(OnCrash);
    std::signal(SIGABRT, OnAbort);
}

bool BreakPending() { return breakPending != 0; }

bool TerminationRequested() { return terminationPending != 0; }

// What Windows does to a console program that a console event ends.
void EndByTermination() { ExitProcess(STATUS_CONTROL_C_EXIT); }

// The console output looks at the window's size and place at every Present.
bool TakeResize() { return false; }

HANDLE WakeEvent() { return wakeEvent; }

void BlockingReadBegins() { InterlockedExchange(&blockingRead, 1); }
void BlockingReadEnds() { InterlockedExchange(&blockingRead, 0); }

}  // namespace console::signals

namespace console {

// The control handler only notes an event, answered at the console's next operation:
// a file step is never cut short by one, so nothing needs holding.
SignalsHeld::SignalsHeld() = default;
SignalsHeld::~SignalsHeld() = default;

}  // namespace console

#include <windows.h>

#include <utility>

#include "signals.h"
#include "wait_point.h"
#include "windows/wake_event.h"

namespace console::wait_point {
namespace {

Output* shown = nullptr;
bool waited = true;  // a wait returned since TakeWaited last looked; the run's start counts

// The control handler sets the wake event for every event it notes, and it stays
// set until a wait takes it: one noted before the wait began ends the wait at once.
// A Ctrl-Break ends the wait where `breaks`. Typing is never asked to be heard here:
// a console's Ctrl-C is a control event, not a key.
Woke WaitUntil(bool forKeys, bool breaks, std::optional<Deadline> until) {
    for (;;) {
        if (signals::TerminationRequested()) return Woke::Termination;
        if (breaks && signals::BreakPending()) return Woke::Break;
        if (shown != nullptr) shown->Present();
        const ULONGLONG now = GetTickCount64();
        if (until && now >= static_cast<ULONGLONG>(until->at)) return Woke::TimeUp;
        const DWORD timeout = until ? static_cast<DWORD>(static_cast<ULONGLONG>(until->at) - now) : INFINITE;
        HANDLE handles[2];
        DWORD count = 0;
        if (forKeys) handles[count++] = GetStdHandle(STD_INPUT_HANDLE);
        const HANDLE wake = signals::WakeEvent();
        if (wake != nullptr) handles[count++] = wake;
        const DWORD woke = count > 0 ? WaitForMultipleObjects(count, handles, FALSE, timeout) : WAIT_FAILED;
        if (woke == WAIT_TIMEOUT) continue;                                  // the deadline decides
        if (wake != nullptr && woke == WAIT_OBJECT_0 + count - 1) continue;  // a control event: act on it
        if (forKeys) return Woke::Ready;  // input came, or the wait failed: the read tells
        Sleep(timeout);                   // no event to wait on
    }
}

// Every wait returns through here.
Woke WaitFor(bool forKeys, bool breaks, std::optional<Deadline> until) {
    const Woke woke = WaitUntil(forKeys, breaks, until);
    waited = true;
    return woke;
}

}  // namespace

Deadline After(unsigned ms) { return {static_cast<std::int64_t>(GetTickCount64() + ms)}; }

void Open(Output& output) {
    shown = &output;
    waited = true;
}

bool TakeWaited() { return std::exchange(waited, false); }

Woke ForKeys(std::optional<Deadline> until) { return WaitFor(true, true, until); }

Woke ForTime(Deadline until, Hears hears) { return WaitFor(false, hears.breaks, until); }

// A write to a Windows file or pipe blocks until its bytes are taken: there is no
// room to wait for first.
Woke ForWritable(FileHandle, bool) { return Woke::Ready; }

}  // namespace console::wait_point

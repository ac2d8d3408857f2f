#include <windows.h>

#include "console_core.h"
#include "process.h"
#include "windows/sounding_tone.h"
#include "windows/wake_event.h"

namespace console::process {

// Handles are not numbered from the lowest free one: a missing standard handle
// cannot be taken by a file the program opens.
void OpenMissingStandardStreams() {}

void WriteStandardOutput(std::string_view bytes) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written == 0) {
            return;  // the reader is gone; nothing more can be shown
        }
        bytes.remove_prefix(written);
    }
}

// The control handler sets the wake event for every event it notes, and it stays
// set until a wait takes it: one noted before the wait began ends the wait at once.
Waited WaitFor(bool forKeys, std::optional<unsigned> ms) {
    const ULONGLONG until = GetTickCount64() + ms.value_or(0);
    for (;;) {
        core::CheckTermination();
        if (forKeys) core::CheckBreak();
        core::PresentNow();
        const ULONGLONG now = GetTickCount64();
        if (ms && now >= until) return Waited::TimeUp;
        const DWORD timeout = ms ? static_cast<DWORD>(until - now) : INFINITE;
        HANDLE handles[2];
        DWORD count = 0;
        if (forKeys) handles[count++] = GetStdHandle(STD_INPUT_HANDLE);
        const HANDLE wake = signals::WakeEvent();
        if (wake != nullptr) handles[count++] = wake;
        const DWORD woke = count > 0 ? WaitForMultipleObjects(count, handles, FALSE, timeout) : WAIT_FAILED;
        if (woke == WAIT_TIMEOUT) continue;                          // the deadline decides
        if (wake != nullptr && woke == WAIT_OBJECT_0 + count - 1) continue;  // a control event: act on it
        if (forKeys) return Waited::Input;  // input came, or the wait failed: the read tells
        Sleep(timeout);                     // no event to wait on
    }
}

void SleepFor(unsigned ms) {
    // Beep blocks for its length where a speaker sounds it and may return at once
    // where none does; the deadline keeps the pause its full length either way.
    const ULONGLONG until = GetTickCount64() + ms;
    if (unsigned hz = speaker::SoundingTone(); hz != 0 && ms > 0) ::Beep(hz, ms);
    const ULONGLONG now = GetTickCount64();
    WaitFor(false, now >= until ? 0u : static_cast<unsigned>(until - now));
}

// What Windows does to a console program that a console event ends.
void DieBySignal(int) { ExitProcess(STATUS_CONTROL_C_EXIT); }

}  // namespace console::process

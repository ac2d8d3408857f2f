#include <windows.h>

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

void SleepFor(unsigned ms, void (*onInterrupt)()) {
    const ULONGLONG until = GetTickCount64() + ms;
    // Beep blocks for its length where a speaker sounds it and may return at once
    // where none does; the deadline keeps the pause its full length either way.
    if (unsigned hz = speaker::SoundingTone(); hz != 0 && ms > 0) ::Beep(hz, ms);
    for (;;) {
        ULONGLONG now = GetTickCount64();
        if (now >= until) return;
        DWORD wait = WaitForSingleObject(signals::WakeEvent(), static_cast<DWORD>(until - now));
        if (wait == WAIT_OBJECT_0) {
            onInterrupt();
        } else if (wait != WAIT_TIMEOUT) {
            Sleep(static_cast<DWORD>(until - now));  // no event to wait on
        }
    }
}

// What Windows does to a console program that a console event ends.
void DieBySignal(int) { ExitProcess(STATUS_CONTROL_C_EXIT); }

}  // namespace console::process

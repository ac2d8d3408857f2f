// The one point where the program waits: for keys, for a pause's time, for the next
// try of a call another program holds up, and for a file that takes output slowly.
// Before each wait, and again after every console signal or console event that
// interrupts it, it shows what is drawn; a signal that arrives at any moment, also
// just before the wait begins, ends that wait at once, so none is slept through.
// What the wait learns instead of what it waited for (a Ctrl-Break, a termination,
// keys typed meanwhile) it returns to its caller, which acts on it. A resize only
// shows the screen again, and job control (POSIX) stops and continues the program
// within the wait.
#pragma once

#include <cstdint>
#include <optional>

#include "console/file_wait.h"
#include "output.h"

namespace console::wait_point {

// How a wait ended.
enum class Woke {
    Ready,        // what it waited for is there (or failed, for the read or write to tell)
    TimeUp,       // the deadline passed
    Break,        // a Ctrl-Break is pending (only where the wait is for one too)
    Termination,  // the program is asked to end (POSIX: also with a continue after a stop)
    Typed,        // keys were typed at the input terminal (only where the wait hears typing)
};

// What a wait for time hears besides a termination.
struct Hears {
    bool breaks = false;  // a Ctrl-Break ends it (Break)
    // Keys typed at the input terminal end it (Typed), for the caller to take in:
    // POSIX only, and only while the program is in the foreground. (At a Windows
    // console Ctrl-C is a control event, which wakes every wait.)
    bool typing = false;
};

// A moment on the platform's monotonic clock (POSIX: nanoseconds; Windows:
// milliseconds), as After gives it.
struct Deadline {
    std::int64_t at = 0;
};

// `ms` from now.
Deadline After(unsigned ms);

// The output every wait shows what is drawn on first, and that job control gives
// back and takes again (POSIX). Until then nothing is shown.
void Open(Output& shown);

// Whether a wait has returned since the last call (true at the start, and after
// Open): keys may have been typed meanwhile, for the console to look at once.
bool TakeWaited();

// For input to read (POSIX: standard input; Windows: console input) until `until`
// (nullopt: no limit), a Ctrl-Break included. A pipe or file is always ready.
Woke ForKeys(std::optional<Deadline> until);

// Until `until`, hearing what `hears` says: a pause hears no Ctrl-Break (it waits
// for the next text write or key read), the wait between two tries of a call does.
Woke ForTime(Deadline until, Hears hears = {});

// Until `file` takes more output (or has failed, for the write that follows to
// tell), a Ctrl-Break included, and keys typed meanwhile where `typing` (Hears).
// Windows: Ready at once, since writes there block until the bytes are taken.
Woke ForWritable(FileHandle file, bool typing);

}  // namespace console::wait_point

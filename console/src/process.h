// The few things the console needs from the process's platform beyond the terminal,
// the keyboard and the speaker.
#pragma once

#include <string_view>

namespace console::process {

// Standard input, output or error closed by whoever started us: give each its null
// device, so that no file the program opens later takes their numbers and receives
// what was meant for the screen.
void OpenMissingStandardStreams();

// Writes all of `bytes` to standard output; a reader that went away drops the rest.
// Async-signal-safe (write(2) only): the crash path uses it.
void WriteStandardOutput(std::string_view bytes);

// Waits the full `ms` on a monotonic clock, however often a signal interrupts the
// sleep. `check` runs before the sleep and after each interruption, with the
// console's signals held until the sleep begins, so a signal that arrives just
// before it is never slept through.
void SleepFor(unsigned ms, void (*check)());

// Ends the process by signal `sig` with its default action (for the parent to see).
[[noreturn]] void DieBySignal(int sig);

}  // namespace console::process

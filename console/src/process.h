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
void WriteStandardOutput(std::string_view bytes);

// Waits the full `ms` on a monotonic clock, however often a signal interrupts the
// sleep; calls `onInterrupt` after each interruption.
void SleepFor(unsigned ms, void (*onInterrupt)());

// Ends the process by signal `sig` with its default action (for the parent to see).
[[noreturn]] void DieBySignal(int sig);

}  // namespace console::process

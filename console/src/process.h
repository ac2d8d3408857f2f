// The few things the console needs from the process's platform beyond the terminal,
// the keyboard and the speaker: the standard streams, the one point where the
// program waits, and death by signal.
#pragma once

#include <optional>
#include <string_view>

namespace console::process {

// Standard input, output or error closed by whoever started us: give each its null
// device, so that no file the program opens later takes their numbers and receives
// what was meant for the screen.
void OpenMissingStandardStreams();

// Writes all of `bytes` to standard output; a reader that went away drops the rest.
// A signal that ends the program ends it even while this write waits.
void WriteStandardOutput(std::string_view bytes);

// What a wait point ended with.
enum class Waited { Input, TimeUp };

// The one point where the program waits: for keys (`forKeys`; a pipe or file is
// always ready), until `ms` have passed on a monotonic clock (nullopt: no limit), or
// both. Before the wait, and again after every console signal that interrupts it,
// pending signals take effect (a termination ends the program; on POSIX job control
// stops or continues it; a Ctrl-Break ends it when waiting for keys, else it waits
// for the next text write) and what is drawn is shown. A console signal that arrives
// at any moment, also just before the wait begins, ends that wait at once, so none is
// slept through. Input is reported also when the wait failed, for the read that
// follows to tell.
Waited WaitFor(bool forKeys, std::optional<unsigned> ms);

// A pause: waits the full `ms` at a wait point. On Windows the tone that Tone set
// sounds for that time (its speaker sounds only for a given time).
void SleepFor(unsigned ms);

// Ends the process by signal `sig` with its default action (for the parent to see).
// Async-signal-safe.
[[noreturn]] void DieBySignal(int sig);

}  // namespace console::process

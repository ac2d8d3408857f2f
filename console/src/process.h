// The few things the console needs from the process's platform beyond the display,
// the keyboard and the speaker: the standard streams, the one point where the
// program waits (where on Windows a pause sounds the tone), and the end by a signal.
#pragma once

#include <optional>
#include <string_view>

namespace console::process {

// Standard input, output or error closed by whoever started us: where a file the
// program opens later would take their numbers and receive what was meant for the
// screen (POSIX), each gets the null device. Windows handles are not numbered that
// way: nothing to do there.
void OpenMissingStandardStreams();

// Writes all of `bytes` to standard output; a reader that went away drops the rest.
// A signal that ends the program ends it even while this write waits (POSIX).
void WriteStandardOutput(std::string_view bytes);

// What a wait point ended with.
enum class Waited { Input, TimeUp };

// The one point where the program waits: for keys (`forKeys`; a pipe or file is
// always ready), until `ms` have passed on a monotonic clock (nullopt: no limit), or
// both. Before the wait, and again after every console signal or console event that
// interrupts it, pending signals take effect (a termination ends the program; on
// POSIX job control stops or continues it; a Ctrl-Break ends it when waiting for
// keys, else it waits for the next text write) and what is drawn is shown. A console
// signal that arrives at any moment, also just before the wait begins, ends that
// wait at once, so none is slept through. Input is reported also when the wait
// failed, for the read that follows to tell.
Waited WaitFor(bool forKeys, std::optional<unsigned> ms);

// A pause: waits the full `ms` at a wait point. On Windows the tone that Tone set
// sounds for that time (its speaker sounds only for a given time).
void SleepFor(unsigned ms);

// Ends the process as the termination `sig` ends one, for the parent to see: POSIX
// by the signal's default action (async-signal-safe), Windows with the status of a
// console event.
[[noreturn]] void DieBySignal(int sig);

}  // namespace console::process

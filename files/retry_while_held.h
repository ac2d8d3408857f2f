// The file steps' one way to wait for another program: a call that program holds
// up (an open while its lease on the file breaks, a FIFO's open until its reader
// comes, a lock another installer holds while it writes TALVN.CFG) is made without
// blocking, and made again after each short wait at the console's wait point
// (console::WaitBeforeRetry) until it is held up no more. Either wait may last long
// (a lease up to the 45 s the kernel gives its holder by default); a call that
// blocked meanwhile would hear no key typed at the terminal. This way a typed
// Ctrl-C, a Ctrl-Break or a termination ends the wait there, before anything is
// written or moved, and job control stops and continues the program as at a prompt.
//
// A lease ends by itself (the kernel breaks it by force in the end), so its wait has
// no bound of its own. A lock does not: a program that holds one and never lets go
// would keep the installer waiting for ever with nothing on the screen. Another
// installer holds its lock for milliseconds, so a wait for a lock ends after
// kLockPatience and the run is reported as locked, the old file kept.
#pragma once

#include <chrono>
#include <type_traits>

#include "console/console.h"

namespace files {

// Runs `attempt` (which returns 0 or an error number) until it returns anything but
// `heldUp`, the number that says another program holds up the call; returns that.
template <typename Attempt>
std::invoke_result_t<Attempt&> RetryWhileHeld(Attempt attempt, std::invoke_result_t<Attempt&> heldUp) {
    for (;;) {
        const auto outcome = attempt();
        if (outcome != heldUp) return outcome;
        console::WaitBeforeRetry();
    }
}

// How long a wait for another program's lock on a file may last.
inline constexpr std::chrono::seconds kLockPatience{5};

// As RetryWhileHeld, but gives up once `patience` has passed since the first
// attempt and returns `heldUp` then.
template <typename Attempt>
std::invoke_result_t<Attempt&> RetryWhileHeldFor(Attempt attempt, std::invoke_result_t<Attempt&> heldUp,
                                                 std::chrono::steady_clock::duration patience) {
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const auto outcome = attempt();
        if (outcome != heldUp || std::chrono::steady_clock::now() >= giveUp) return outcome;
        console::WaitBeforeRetry();
    }
}

}  // namespace files

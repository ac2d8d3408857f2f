// The installer's one way to wait for another program: a call that program holds up
// (an open while its lease on TALVN.CFG breaks, a lock another installer holds while
// it writes the file) is made without blocking, and made again after each short wait
// at the console's wait point (console::WaitBeforeRetry) until it is held up no
// more. Either wait may last long (a lease up to the 45 s the kernel gives its holder
// by default); a call that blocked meanwhile would hear no key typed at the terminal.
// This way a typed Ctrl-C, a Ctrl-Break or a termination ends the wait there, before
// anything is written, and job control stops and continues the program as at a prompt.
#pragma once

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

}  // namespace files

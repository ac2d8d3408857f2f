// The installer's one way to wait in a call that blocks outside the console: an
// open that waits for another program's lease to break, a lock another installer
// holds while it writes the same file. Either may last long (a lease up to the 45 s
// the kernel gives its holder by default), so a termination or Ctrl-Break must end
// the wait: the console's handlers interrupt the call (they are installed without
// SA_RESTART), and a signal that ends the program ends it here, before anything is
// written; any other lets the call go on waiting.
#pragma once

#include <cerrno>

#include "console/console.h"

namespace installer {

// Runs `call` (which returns 0 or an errno) until it is not interrupted; returns
// what it returned last.
template <typename Call>
int WaitInBlockingCall(Call call) {
    for (;;) {
        const int error = call();
        if (error != EINTR) return error;
        console::EndIfSignalled();
    }
}

}  // namespace installer

// A wait that no console signal can slip past: SIGINT, SIGTERM, SIGHUP, SIGQUIT
// and SIGWINCH are held while `check` looks at their flags, and let in only once
// the wait has begun, so one that arrives in between ends the wait at once.
#pragma once

#include <ctime>

namespace console::process {

// Waits until `fd` is readable (a negative fd: for nothing) or `limit` has passed
// (nullptr: no limit). Returns what poll returns; -1 with EINTR after a signal.
int WaitUnlessSignalled(int fd, const timespec* limit, void (*check)());

}  // namespace console::process

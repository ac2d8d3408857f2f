// The POSIX wait point's one wait beyond the shared ones (wait_point.h): for a file
// that takes output slowly, written by a step of the program's own.
#pragma once

#include "wait_point.h"

namespace console::wait_point {

// Until `fd` takes more output (or has failed, for the write that follows to tell),
// a Ctrl-Break included, and keys typed meanwhile where `typing` (Hears).
Woke ForWritable(int fd, bool typing);

}  // namespace console::wait_point

// What /proc tells about a process the tests started: its child, whether it is
// stopped, whether it sits in a write that does not return, and what it holds open.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace test_support {

// The one child of `parent` (the program a shell started), if it has one.
std::optional<pid_t> ChildOf(pid_t parent);

// The process's state letter ('R', 'S', 'T' for stopped, 'Z' ...), or 0 once it is gone.
char ProcessState(pid_t pid);

// Whether the process sleeps inside a write(2): a terminal that takes no more
// output holds it there.
bool BlockedInWrite(pid_t pid);

// Whether the process sleeps inside the system call numbered `call` (SYS_...).
bool BlockedInCall(pid_t pid, long call);

// Whether the process has `file` open, by any descriptor (an O_PATH one included).
bool HoldsOpen(pid_t pid, const std::filesystem::path& file);

// Whether the process sleeps while it has `file` open: a program waiting to write
// the file, or for another program that holds it up (a lease, a lock).
bool SleepsHoldingOpen(pid_t pid, const std::filesystem::path& file);

}  // namespace test_support

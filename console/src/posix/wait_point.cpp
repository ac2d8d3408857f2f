#include "wait_point.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "posix/job_control.h"
#include "posix/signal_points.h"
#include "posix/writable_wait.h"
#include "signals.h"

namespace console::wait_point {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

Output* shown = nullptr;

std::int64_t Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

// What is left until `deadline`; false once it has passed.
bool Left(Deadline deadline, timespec& left) {
    const std::int64_t nanos = deadline.at - Now();
    if (nanos < 0) return false;
    left = {static_cast<time_t>(nanos / kNanosPerSecond), static_cast<long>(nanos % kNanosPerSecond)};
    return true;
}

// The wait itself: for `fd` to be ready for `events` (none: for time alone), until
// `until` (nullopt: no limit), or both; a Ctrl-Break ends it only where `breakToo`.
Woke WaitAt(int fd, short events, bool breakToo, std::optional<Deadline> until) {
    for (;;) {
        // Pending signals first, in this order; job control may stop the program here.
        if (signals::TerminationRequested()) return Woke::Termination;
        if (shown != nullptr && job_control::Answer(*shown)) return Woke::Termination;
        if (breakToo && signals::BreakPending()) return Woke::Break;
        if (shown != nullptr) shown->Present();
        timespec left{};
        if (until && !Left(*until, left)) return Woke::TimeUp;
        // Held while the flags are looked at and let in only by ppoll: one that
        // arrives now is delivered as the wait begins and ends it with EINTR.
        sigset_t previous;
        sigprocmask(SIG_BLOCK, &signals::Answered(), &previous);
        int n = -1;
        int error = EINTR;
        if (!signals::Pending(breakToo)) {
            pollfd ready{fd, events, 0};
            n = ppoll(&ready, events != 0 ? 1 : 0, until ? &left : nullptr, &previous);
            error = errno;
        }
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (n > 0) return Woke::Ready;
        if (n == 0) {
            if (events != 0) return Woke::TimeUp;
            continue;  // the deadline decides, on the monotonic clock
        }
        if (error != EINTR && error != EAGAIN) return Woke::Ready;  // for the read or write to report
    }
}

}  // namespace

Deadline After(unsigned ms) { return {Now() + static_cast<std::int64_t>(ms) * 1'000'000}; }

void Open(Output& output) { shown = &output; }

Woke ForKeys(std::optional<Deadline> until) { return WaitAt(STDIN_FILENO, POLLIN, true, until); }

Woke ForTime(Deadline until) { return WaitAt(STDIN_FILENO, 0, false, until); }

Woke ForWritable(int fd) { return WaitAt(fd, POLLOUT, true, std::nullopt); }

}  // namespace console::wait_point

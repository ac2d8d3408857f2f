#include "wait_point.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <utility>

#include "posix/job_control.h"
#include "posix/signal_points.h"
#include "signals.h"

namespace console::wait_point {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

Output* shown = nullptr;
bool waited = true;  // a wait returned since TakeWaited last looked; the run's start counts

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
// `until` (nullopt: no limit), or both; a Ctrl-Break and typed keys end it as
// `hears` says.
Woke WaitUntil(int fd, short events, Hears hears, std::optional<Deadline> until) {
    for (;;) {
        // Pending signals first, in this order; job control may stop the program here.
        if (signals::TerminationRequested()) return Woke::Termination;
        if (shown != nullptr && job_control::Answer(*shown)) return Woke::Termination;
        if (hears.breaks && signals::BreakPending()) return Woke::Break;
        if (shown != nullptr) shown->Present();
        timespec left{};
        if (until && !Left(*until, left)) return Woke::TimeUp;
        // In the background the terminal's keys are the foreground's: not heard.
        const bool typing = hears.typing && !job_control::InBackground();
        pollfd watched[2]{};
        nfds_t count = 0;
        if (events != 0) watched[count++] = {fd, events, 0};
        if (typing) watched[count++] = {STDIN_FILENO, POLLIN, 0};
        // Held while the flags are looked at and let in only by ppoll: one that
        // arrives now is delivered as the wait begins and ends it with EINTR.
        sigset_t previous;
        sigprocmask(SIG_BLOCK, &signals::Answered(), &previous);
        int n = -1;
        int error = EINTR;
        if (!signals::Pending(hears.breaks)) {
            n = ppoll(watched, count, until ? &left : nullptr, &previous);
            error = errno;
        }
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (n > 0) return typing && watched[count - 1].revents != 0 ? Woke::Typed : Woke::Ready;
        if (n == 0) {
            if (events != 0) return Woke::TimeUp;
            continue;  // the deadline decides, on the monotonic clock
        }
        if (error != EINTR && error != EAGAIN) return Woke::Ready;  // for the read or write to report
    }
}

// Every wait returns through here.
Woke WaitAt(int fd, short events, Hears hears, std::optional<Deadline> until) {
    const Woke woke = WaitUntil(fd, events, hears, until);
    waited = true;
    return woke;
}

}  // namespace

Deadline After(unsigned ms) { return {Now() + static_cast<std::int64_t>(ms) * 1'000'000}; }

void Open(Output& output) {
    shown = &output;
    waited = true;
}

bool TakeWaited() { return std::exchange(waited, false); }

Woke ForKeys(std::optional<Deadline> until) { return WaitAt(STDIN_FILENO, POLLIN, {.breaks = true}, until); }

Woke ForTime(Deadline until, Hears hears) { return WaitAt(STDIN_FILENO, 0, hears, until); }

Woke ForWritable(FileHandle file, bool typing) {
    return WaitAt(static_cast<int>(file.native), POLLOUT, {.breaks = true, .typing = typing}, std::nullopt);
}

}  // namespace console::wait_point

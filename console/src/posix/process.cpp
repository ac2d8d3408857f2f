#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "console_core.h"
#include "posix/job_control.h"
#include "posix/output_without_waiting.h"
#include "posix/signal_points.h"
#include "process.h"

namespace console::process {
namespace {

constexpr long kNanosPerSecond = 1'000'000'000L;

timespec Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec After(timespec from, unsigned ms) {
    from.tv_sec += ms / 1000;
    from.tv_nsec += static_cast<long>(ms % 1000) * 1'000'000L;
    if (from.tv_nsec >= kNanosPerSecond) {
        from.tv_sec += 1;
        from.tv_nsec -= kNanosPerSecond;
    }
    return from;
}

// What is left until `deadline`; false once it has passed.
bool Left(const timespec& deadline, timespec& left) {
    const timespec now = Now();
    left = {deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
    if (left.tv_nsec < 0) {
        left.tv_sec -= 1;
        left.tv_nsec += kNanosPerSecond;
    }
    return left.tv_sec >= 0;
}

// Pending signals take effect; each may end the program, stop it or repaint.
void Act(bool forKeys) {
    core::CheckTermination();
    core::CheckJobControl();
    if (forKeys) core::CheckBreak();
    core::PresentNow();
}

}  // namespace

void OpenMissingStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free number, which is this one.
        ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
}

void WriteStandardOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        if (!signals::EnterBlockingWrite()) {
            WriteWithoutWaiting(bytes);
            return;
        }
        ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        signals::LeaveBlockingWrite();
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the reader is gone; nothing more can be shown
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::size_t WriteWithoutWaiting(std::string_view bytes) {
    // A descriptor of its own on the same terminal where the system gives one, so
    // that the one shared with whoever started us (a shell reading that terminal)
    // never turns non-blocking. Elsewhere, or for an output that cannot be opened
    // again, the shared one is non-blocking for these writes only. open and close
    // are async-signal-safe.
    int out = ::open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const bool own = out >= 0;
    int flags = 0;
    if (!own) {
        out = STDOUT_FILENO;
        flags = ::fcntl(out, F_GETFL);
        if (flags < 0) return 0;
        if ((flags & O_NONBLOCK) == 0) ::fcntl(out, F_SETFL, flags | O_NONBLOCK);
    }
    std::size_t written = 0;
    bool discarded = false;
    while (written < bytes.size()) {
        ssize_t n = ::write(out, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN && !discarded && ::isatty(out)) {
            // Held so that a background program is not stopped for discarding.
            sigset_t ttou, previous;
            sigemptyset(&ttou);
            sigaddset(&ttou, SIGTTOU);
            sigprocmask(SIG_BLOCK, &ttou, &previous);
            ::tcflush(out, TCOFLUSH);
            sigprocmask(SIG_SETMASK, &previous, nullptr);
            discarded = true;
        } else {
            break;  // output suspended, or nobody reading: the rest is lost
        }
    }
    if (own) ::close(out);
    else if ((flags & O_NONBLOCK) == 0) ::fcntl(out, F_SETFL, flags);
    return written;
}

namespace {

// The wait itself: for `fd` to be ready for `events` (none: for time alone), until
// `ms` have passed (nullopt: no limit), or both; a Ctrl-Break acted on only where
// `breakToo`.
Waited WaitAt(int fd, short events, bool breakToo, std::optional<unsigned> ms) {
    const timespec deadline = After(Now(), ms.value_or(0));
    for (;;) {
        Act(breakToo);
        timespec left{};
        if (ms && !Left(deadline, left)) return Waited::TimeUp;
        // Held while the flags are looked at and let in only by ppoll: one that
        // arrives now is delivered as the wait begins and ends it with EINTR.
        sigset_t previous;
        sigprocmask(SIG_BLOCK, &signals::Answered(), &previous);
        int n = -1;
        int error = EINTR;
        if (!signals::Pending(breakToo)) {
            pollfd ready{fd, events, 0};
            n = ppoll(&ready, events != 0 ? 1 : 0, ms ? &left : nullptr, &previous);
            error = errno;
        }
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (n > 0) return Waited::Input;
        if (n == 0) {
            if (events != 0) return Waited::TimeUp;
            continue;  // the deadline decides, on the monotonic clock
        }
        if (error != EINTR && error != EAGAIN) return Waited::Input;  // for the read or write to report
    }
}

}  // namespace

Waited WaitFor(bool forKeys, std::optional<unsigned> ms) {
    return WaitAt(STDIN_FILENO, forKeys ? POLLIN : 0, forKeys, ms);
}

void SleepFor(unsigned ms) { WaitFor(false, ms); }

void DieBySignal(int sig) {
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
    std::_Exit(128 + sig);
}

}  // namespace console::process

namespace console {

void WaitUntilWritable(int fd) { process::WaitAt(fd, POLLOUT, true, std::nullopt); }

}  // namespace console

#include "standard_streams.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "posix/output_without_waiting.h"
#include "posix/signal_points.h"

namespace console::standard_streams {

void OpenMissing() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free number, which is this one.
        ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
}

void Write(std::string_view bytes) {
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

}  // namespace console::standard_streams

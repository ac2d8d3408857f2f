#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

#include "process.h"
#include "posix/signal_safe_wait.h"

namespace console::process {

void OpenMissingStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free number, which is this one.
        ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
}

void WriteStandardOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the reader is gone; nothing more can be shown
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void SleepFor(unsigned ms, void (*check)()) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1'000'000L;
    if (deadline.tv_nsec >= 1'000'000'000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1'000'000'000L;
    }
    for (;;) {
        // An absolute deadline keeps the full wait however often a signal interrupts it.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
        if (left.tv_nsec < 0) {
            left.tv_sec -= 1;
            left.tv_nsec += 1'000'000'000L;
        }
        if (left.tv_sec < 0) return;
        WaitUnlessSignalled(-1, &left, check);
    }
}

int WaitUnlessSignalled(int fd, const timespec* limit, void (*check)()) {
    sigset_t held, previous;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH}) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &previous);
    check();
    pollfd input{fd, POLLIN, 0};
    // ppoll lets the held signals in only while it waits: one that came before is
    // delivered at once and ends the wait with EINTR.
    int n = ppoll(&input, fd < 0 ? 0 : 1, limit, &previous);
    int error = errno;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return n;
}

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

// A preload library for tests: a key typed while the tone sounds, every time. The
// program's first write to standard output that rings the terminal's bell (the
// start of a tone at a terminal) returns only once a key waits on standard input,
// so a key the test types once it sees the bell arrives after the tone began and
// before the pause that follows it is over.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "interposed_call.h"

extern "C" ssize_t write(int fd, const void* data, size_t count) {
    static const auto next = interposed::Next<ssize_t (*)(int, const void*, size_t)>("write");
    static bool waited = false;
    const ssize_t written = next(fd, data, count);
    if (fd != STDOUT_FILENO || written <= 0 || waited ||
        std::memchr(data, '\a', static_cast<size_t>(written)) == nullptr) {
        return written;
    }
    waited = true;
    const int error = errno;
    pollfd key{STDIN_FILENO, POLLIN, 0};
    while (::poll(&key, 1, -1) < 0 && errno == EINTR) {
    }
    errno = error;
    return written;
}

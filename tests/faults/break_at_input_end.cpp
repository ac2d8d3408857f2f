// A preload library for tests: a Ctrl-Break that came while the program's read of
// standard input waited, just before the input ended. The first read of standard
// input that meets the end raises SIGINT as it returns, so the program learns of the
// break only after that read has told it the input ended.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "interposed_call.h"

extern "C" ssize_t read(int fd, void* data, size_t count) {
    static const auto next = interposed::Next<ssize_t (*)(int, void*, size_t)>("read");
    static bool raised = false;
    const ssize_t got = next(fd, data, count);
    if (fd == STDIN_FILENO && got == 0 && !raised) {
        raised = true;
        const int error = errno;
        ::raise(SIGINT);
        errno = error;
    }
    return got;
}

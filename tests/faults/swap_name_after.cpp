// A preload library for tests: another user swaps a name at the worst moment. Right
// after the program's first call of a chosen kind, an entry the test prepared is
// renamed over the name, once, so the program meets the swap every time:
//
//   ORVANE_SWAP_NAME=name      the name swapped, in the program's current directory
//   ORVANE_SWAP_WITH=name      the entry renamed over it (a link, a file, a FIFO)
//   ORVANE_SWAP_AFTER=open     after the first open (or openat) of a path whose last
//                              step is ORVANE_SWAP_NAME: the program has looked once
//   ORVANE_SWAP_AFTER=fsync    after the first fsync: the new content is written
//   ORVANE_SWAP_AFTER=fstatat  after the first fstatat of a path whose last step is
//                              ORVANE_SWAP_NAME (or ORVANE_SWAP_WHEN): a look at the
//                              name itself, such as the converter's just before its rename
//   ORVANE_SWAP_WHEN=name      with ORVANE_SWAP_AFTER=open: the last step whose open
//                              makes the swap (default ORVANE_SWAP_NAME), for a
//                              directory on the way swapped once the file in it is seen
//   ORVANE_SWAP_EXCHANGE=1     the two entries exchanged (RENAME_EXCHANGE) instead, so
//                              that a directory can be swapped for a link in one step
//   ORVANE_SWAP_LOG=path       "swapped NAME after CALL" is appended here when it happens
//
// Without ORVANE_SWAP_NAME every call goes through unchanged.
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interposed_call.h"

namespace {

using interposed::Next;
using interposed::OpenAtFunction;
using interposed::OpenFunction;

bool swapped = false;

void Note(const char* name, const char* call) {
    const char* path = std::getenv("ORVANE_SWAP_LOG");
    if (path == nullptr) return;
    static auto realOpen = Next<OpenFunction>("open");
    int fd = realOpen(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[512];
    int length = std::snprintf(line, sizeof line, "swapped %s after %s\n", name, call);
    if (length > 0) [[maybe_unused]] ssize_t ignored = ::write(fd, line, static_cast<size_t>(length));
    ::close(fd);
}

// Swaps once, after `call` went through, where it is the chosen call (and, for an
// open, of the chosen name).
void SwapAfter(const char* call, const char* path) {
    const char* name = std::getenv("ORVANE_SWAP_NAME");
    const char* with = std::getenv("ORVANE_SWAP_WITH");
    const char* after = std::getenv("ORVANE_SWAP_AFTER");
    if (swapped || name == nullptr || with == nullptr || after == nullptr || std::strcmp(after, call) != 0) return;
    if (path != nullptr) {
        const char* when = std::getenv("ORVANE_SWAP_WHEN");
        const char* slash = std::strrchr(path, '/');
        if (std::strcmp(slash != nullptr ? slash + 1 : path, when != nullptr ? when : name) != 0) return;
    }
    swapped = true;
    const bool exchange = std::getenv("ORVANE_SWAP_EXCHANGE") != nullptr;
    const int moved = exchange ? ::renameat2(AT_FDCWD, with, AT_FDCWD, name, RENAME_EXCHANGE) : ::rename(with, name);
    if (moved == 0) Note(name, call);
}

int Opened(int fd, const char* path) {
    if (fd >= 0) SwapAfter("open", path);
    return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    INTERPOSED_MODE(flags);
    static auto real = Next<OpenFunction>("open");
    return Opened(real(path, flags, mode), path);
}

int open64(const char* path, int flags, ...) {
    INTERPOSED_MODE(flags);
    static auto real = Next<OpenFunction>("open64");
    return Opened(real(path, flags, mode), path);
}

int openat(int directory, const char* path, int flags, ...) {
    INTERPOSED_MODE(flags);
    static auto real = Next<OpenAtFunction>("openat");
    return Opened(real(directory, path, flags, mode), path);
}

int openat64(int directory, const char* path, int flags, ...) {
    INTERPOSED_MODE(flags);
    static auto real = Next<OpenAtFunction>("openat64");
    return Opened(real(directory, path, flags, mode), path);
}

int fstatat(int directory, const char* path, struct stat* status, int flags) {
    static auto real = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    const int result = real(directory, path, status, flags);
    if (result == 0) SwapAfter("fstatat", path);
    return result;
}

int fsync(int fd) {
    static auto real = Next<int (*)(int)>("fsync");
    const int result = real(fd);
    if (result == 0) SwapAfter("fsync", nullptr);
    return result;
}

}  // extern "C"

// A preload library for tests: makes one chosen call of a program fail, the way
// a disk, a file system or a kernel might, without touching the program.
//
//   ORVANE_FAULT="write:3:5"   the third write fails with errno 5 (EIO)
//   ORVANE_FAULT="write:2:0"   the second write takes no bytes (returns 0)
//   ORVANE_FAULT="write:1:short"  the first write takes only half its bytes
//   ORVANE_FAULT_LOG=path      "fired write:3" is appended here when it fires
//
// Calls: open, write, fsync, close, rename, fchmod, fchown. Only the program's own
// file work is counted: opens of relative paths, descriptor calls on descriptors
// above standard error, and every rename. The chosen call fails once; every other
// call goes through unchanged. A failing close still releases the descriptor, as
// Linux's close does.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
    char call[16] = {};
    long nth = 0;
    enum class Kind { Fail, TakesNothing, Short } kind = Kind::Fail;
    int error = 0;
    long seen = 0;
    bool parsed = false;
};

Fault fault;

void Parse() {
    if (fault.parsed) return;
    fault.parsed = true;
    const char* setting = std::getenv("ORVANE_FAULT");
    if (setting == nullptr) return;
    const char* colon = std::strchr(setting, ':');
    if (colon == nullptr || colon - setting >= static_cast<long>(sizeof fault.call)) return;
    std::memcpy(fault.call, setting, static_cast<std::size_t>(colon - setting));
    char* rest = nullptr;
    fault.nth = std::strtol(colon + 1, &rest, 10);
    if (rest == nullptr || *rest != ':') {
        fault.nth = 0;
        return;
    }
    const char* how = rest + 1;
    if (std::strcmp(how, "short") == 0) {
        fault.kind = Fault::Kind::Short;
    } else if (std::strcmp(how, "0") == 0) {
        fault.kind = Fault::Kind::TakesNothing;
    } else {
        fault.error = static_cast<int>(std::strtol(how, nullptr, 10));
    }
}

using OpenFunction = int (*)(const char*, int, ...);

// The same call of the library behind this one (the C library).
template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void Note(const char* call, long nth) {
    const char* path = std::getenv("ORVANE_FAULT_LOG");
    if (path == nullptr) return;
    static auto realOpen = Next<OpenFunction>("open");
    static auto realWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
    static auto realClose = Next<int (*)(int)>("close");
    int fd = realOpen(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[64];
    int length = std::snprintf(line, sizeof line, "fired %s:%ld\n", call, nth);
    if (length > 0) [[maybe_unused]] ssize_t ignored = realWrite(fd, line, static_cast<size_t>(length));
    realClose(fd);
}

// Whether this counted call of `call` is the one to fail.
bool Fires(const char* call) {
    Parse();
    if (fault.nth <= 0 || std::strcmp(call, fault.call) != 0) return false;
    if (++fault.seen != fault.nth) return false;
    Note(call, fault.nth);
    return true;
}

bool Counted(int fd) { return fd > STDERR_FILENO; }
bool Counted(const char* path) { return path != nullptr && path[0] != '/'; }

int Failed() {
    errno = fault.error;
    return -1;
}

int OpenWith(OpenFunction realOpen, const char* path, int flags, va_list rest) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(rest, mode_t);
    if (Counted(path) && Fires("open")) return Failed();
    return realOpen(path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    static auto realOpen = Next<OpenFunction>("open");
    int fd = OpenWith(realOpen, path, flags, rest);
    va_end(rest);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    static auto realOpen64 = Next<OpenFunction>("open64");
    int fd = OpenWith(realOpen64, path, flags, rest);
    va_end(rest);
    return fd;
}

ssize_t write(int fd, const void* bytes, size_t count) {
    static auto realWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (Counted(fd) && Fires("write")) {
        switch (fault.kind) {
            case Fault::Kind::Fail: return Failed();
            case Fault::Kind::TakesNothing: return 0;
            case Fault::Kind::Short: return realWrite(fd, bytes, count / 2);
        }
    }
    return realWrite(fd, bytes, count);
}

int fsync(int fd) {
    static auto realFsync = Next<int (*)(int)>("fsync");
    if (Counted(fd) && Fires("fsync")) return Failed();
    return realFsync(fd);
}

int close(int fd) {
    static auto realClose = Next<int (*)(int)>("close");
    if (Counted(fd) && Fires("close")) {
        realClose(fd);
        return Failed();
    }
    return realClose(fd);
}

int rename(const char* from, const char* to) {
    static auto realRename = Next<int (*)(const char*, const char*)>("rename");
    if (Fires("rename")) return Failed();
    return realRename(from, to);
}

int fchmod(int fd, mode_t mode) {
    static auto realFchmod = Next<int (*)(int, mode_t)>("fchmod");
    if (Counted(fd) && Fires("fchmod")) return Failed();
    return realFchmod(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
    static auto realFchown = Next<int (*)(int, uid_t, gid_t)>("fchown");
    if (Counted(fd) && Fires("fchown")) return Failed();
    return realFchown(fd, owner, group);
}

}  // extern "C"

// A preload library for tests: makes one chosen call of a program fail, the way
// a disk, a file system or a kernel might, without touching the program.
//
//   ORVANE_FAULT="write:3:5"   the third write fails with errno 5 (EIO)
//   ORVANE_FAULT="write:2:0"   the second write takes no bytes (returns 0)
//   ORVANE_FAULT="write:1:short"  the first write takes only half its bytes
//   ORVANE_FAULT="any:4:kill"  the program is killed (SIGKILL) as its fourth
//                              counted call of any kind is about to run
//   ORVANE_FAULT="write:1:short,write:2:28"  several faults, each counted alone
//   ORVANE_FAULT_LOG=path      "fired write:3" is appended here when it fires;
//                              for "any", the call it fired at follows: "fired any:4 fsync"
//
// Calls: open (openat counts as an open), write (pwrite counts as a write),
// ftruncate, fallocate, fsync, close, rename (renameat counts as a rename), linkat,
// fchmod, fchown. Only the program's own file work is counted: opens of relative
// paths and of its own descriptors through /proc/self/fd, descriptor calls on
// descriptors above standard error, and every rename and link. Each chosen call
// fails once; every other call goes through unchanged. A failing close still
// releases the descriptor, as Linux's close does.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "interposed_call.h"

namespace {

struct Fault {
    char call[16] = {};
    long nth = 0;
    enum class Kind { Fail, TakesNothing, Short, Kill } kind = Kind::Fail;
    int error = 0;
    long seen = 0;
};

constexpr int kMostFaults = 4;
Fault faults[kMostFaults];
int faultCount = 0;
bool parsed = false;

// One "call:nth:how" of the setting, up to its end or the next comma.
void ParseOne(const char* setting, const char* end) {
    if (faultCount == kMostFaults) return;
    Fault& fault = faults[faultCount];
    fault = Fault{};
    const char* colon = std::strchr(setting, ':');
    if (colon == nullptr || colon > end || colon - setting >= static_cast<long>(sizeof fault.call)) return;
    std::memcpy(fault.call, setting, static_cast<std::size_t>(colon - setting));
    char* rest = nullptr;
    fault.nth = std::strtol(colon + 1, &rest, 10);
    if (rest == nullptr || *rest != ':' || rest > end) {
        fault.nth = 0;
        return;
    }
    const std::string_view how(rest + 1, static_cast<std::size_t>(end - rest - 1));
    if (how == "short") {
        fault.kind = Fault::Kind::Short;
    } else if (how == "0") {
        fault.kind = Fault::Kind::TakesNothing;
    } else if (how == "kill") {
        fault.kind = Fault::Kind::Kill;
    } else {
        fault.error = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
    }
    ++faultCount;
}

void Parse() {
    if (parsed) return;
    parsed = true;
    const char* setting = std::getenv("ORVANE_FAULT");
    while (setting != nullptr && *setting != '\0') {
        const char* comma = std::strchr(setting, ',');
        const char* end = comma != nullptr ? comma : setting + std::strlen(setting);
        ParseOne(setting, end);
        setting = comma != nullptr ? comma + 1 : nullptr;
    }
}

using interposed::Next;
using interposed::OpenAtFunction;
using interposed::OpenFunction;

void Note(const char* call, long nth, const char* actual) {
    const char* path = std::getenv("ORVANE_FAULT_LOG");
    if (path == nullptr) return;
    static auto realOpen = Next<OpenFunction>("open");
    static auto realWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
    static auto realClose = Next<int (*)(int)>("close");
    int fd = realOpen(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[64];
    const bool any = std::strcmp(call, "any") == 0;
    int length = std::snprintf(line, sizeof line, "fired %s:%ld%s%s\n", call, nth, any ? " " : "", any ? actual : "");
    if (length > 0) [[maybe_unused]] ssize_t ignored = realWrite(fd, line, static_cast<size_t>(length));
    realClose(fd);
}

// The fault this counted call of `call` brings, if any. A kill happens here.
const Fault* Fires(const char* call) {
    Parse();
    const Fault* fired = nullptr;
    for (int i = 0; i < faultCount; ++i) {
        Fault& fault = faults[i];
        if (fault.nth <= 0 || (std::strcmp(call, fault.call) != 0 && std::strcmp(fault.call, "any") != 0)) continue;
        if (++fault.seen != fault.nth) continue;
        Note(fault.call, fault.nth, call);
        if (fault.kind == Fault::Kind::Kill) ::raise(SIGKILL);
        fired = &fault;
    }
    return fired;
}

bool Counted(int fd) { return fd > STDERR_FILENO; }
bool Counted(const char* path) {
    return path != nullptr && (path[0] != '/' || std::strncmp(path, "/proc/self/fd/", 14) == 0);
}

int Failed(const Fault* fault) {
    errno = fault->error;
    return -1;
}

// A write at the file's position or at an offset, as the fault makes it.
template <typename Write>
ssize_t Written(int fd, size_t count, Write write) {
    if (!Counted(fd)) return write(count);
    const Fault* fault = Fires("write");
    if (fault == nullptr) return write(count);
    switch (fault->kind) {
        case Fault::Kind::TakesNothing: return 0;
        case Fault::Kind::Short: return write(count / 2);
        default: return Failed(fault);
    }
}

// An ordinary call that fails as the fault makes it.
template <typename Call>
int Called(bool counted, const char* name, Call call) {
    if (counted) {
        if (const Fault* fault = Fires(name)) return Failed(fault);
    }
    return call();
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    INTERPOSED_MODE(flags);
    static auto realOpen = Next<OpenFunction>("open");
    return Called(Counted(path), "open", [&] { return realOpen(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
    INTERPOSED_MODE(flags);
    static auto realOpen64 = Next<OpenFunction>("open64");
    return Called(Counted(path), "open", [&] { return realOpen64(path, flags, mode); });
}

int openat(int directory, const char* path, int flags, ...) {
    INTERPOSED_MODE(flags);
    static auto realOpenAt = Next<OpenAtFunction>("openat");
    return Called(Counted(path), "open", [&] { return realOpenAt(directory, path, flags, mode); });
}

int openat64(int directory, const char* path, int flags, ...) {
    INTERPOSED_MODE(flags);
    static auto realOpenAt64 = Next<OpenAtFunction>("openat64");
    return Called(Counted(path), "open", [&] { return realOpenAt64(directory, path, flags, mode); });
}

ssize_t write(int fd, const void* bytes, size_t count) {
    static auto realWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
    return Written(fd, count, [&](size_t n) { return realWrite(fd, bytes, n); });
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    static auto realPwrite = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return Written(fd, count, [&](size_t n) { return realPwrite(fd, bytes, n, offset); });
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t offset) {
    static auto realPwrite64 = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return Written(fd, count, [&](size_t n) { return realPwrite64(fd, bytes, n, offset); });
}

int ftruncate(int fd, off_t length) {
    static auto realFtruncate = Next<int (*)(int, off_t)>("ftruncate");
    return Called(Counted(fd), "ftruncate", [&] { return realFtruncate(fd, length); });
}

int ftruncate64(int fd, off64_t length) {
    static auto realFtruncate64 = Next<int (*)(int, off64_t)>("ftruncate64");
    return Called(Counted(fd), "ftruncate", [&] { return realFtruncate64(fd, length); });
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
    static auto realFallocate = Next<int (*)(int, int, off_t, off_t)>("fallocate");
    return Called(Counted(fd), "fallocate", [&] { return realFallocate(fd, mode, offset, length); });
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length) {
    static auto realFallocate64 = Next<int (*)(int, int, off64_t, off64_t)>("fallocate64");
    return Called(Counted(fd), "fallocate", [&] { return realFallocate64(fd, mode, offset, length); });
}

int fsync(int fd) {
    static auto realFsync = Next<int (*)(int)>("fsync");
    return Called(Counted(fd), "fsync", [&] { return realFsync(fd); });
}

int close(int fd) {
    static auto realClose = Next<int (*)(int)>("close");
    if (Counted(fd)) {
        if (const Fault* fault = Fires("close")) {
            realClose(fd);
            return Failed(fault);
        }
    }
    return realClose(fd);
}

int rename(const char* from, const char* to) {
    static auto realRename = Next<int (*)(const char*, const char*)>("rename");
    return Called(true, "rename", [&] { return realRename(from, to); });
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    static auto realRenameat = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return Called(true, "rename", [&] { return realRenameat(fromDirectory, from, toDirectory, to); });
}

int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
    static auto realLinkat = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return Called(true, "linkat", [&] { return realLinkat(fromDirectory, from, toDirectory, to, flags); });
}

int fchmod(int fd, mode_t mode) {
    static auto realFchmod = Next<int (*)(int, mode_t)>("fchmod");
    return Called(Counted(fd), "fchmod", [&] { return realFchmod(fd, mode); });
}

int fchown(int fd, uid_t owner, gid_t group) {
    static auto realFchown = Next<int (*)(int, uid_t, gid_t)>("fchown");
    return Called(Counted(fd), "fchown", [&] { return realFchown(fd, owner, group); });
}

}  // extern "C"

// A preload library for tests: another process wins the race for a new name every
// time. Just before the program renames or links a file to a new name, a file of
// that name is created, after whatever the program looked at before, so the rename
// always meets a name taken a moment ago.
//
//   ORVANE_TAKE_NAME="content"  what the file created under the new name holds
//   ORVANE_TAKE_NAME_LOG=path   "took NAME by CALL" is appended here for each one
//
// Calls: rename, renameat, renameat2, link, linkat. Without ORVANE_TAKE_NAME every
// call goes through unchanged. A name that is already taken is left as it is.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void Note(const char* name, const char* call) {
    const char* path = std::getenv("ORVANE_TAKE_NAME_LOG");
    if (path == nullptr) return;
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[512];
    int length = std::snprintf(line, sizeof line, "took %s by %s\n", name, call);
    if (length > 0) [[maybe_unused]] ssize_t ignored = ::write(fd, line, static_cast<size_t>(length));
    ::close(fd);
}

// Creates `name` (relative to `directory`) the way a rival would: never over an
// existing file.
void TakeName(int directory, const char* name, const char* call) {
    const char* content = std::getenv("ORVANE_TAKE_NAME");
    if (content == nullptr) return;
    int fd = ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const size_t length = std::strlen(content);
    bool whole = ::write(fd, content, length) == static_cast<ssize_t>(length);
    ::close(fd);
    if (whole) Note(name, call);
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to) {
    static auto real = Next<int (*)(const char*, const char*)>("rename");
    TakeName(AT_FDCWD, to, "rename");
    return real(from, to);
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
    TakeName(toDirectory, to, "renameat");
    return real(fromDirectory, from, toDirectory, to);
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags) {
    static auto real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    TakeName(toDirectory, to, "renameat2");
    return real(fromDirectory, from, toDirectory, to, flags);
}

int link(const char* from, const char* to) {
    static auto real = Next<int (*)(const char*, const char*)>("link");
    TakeName(AT_FDCWD, to, "link");
    return real(from, to);
}

int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
    static auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    TakeName(toDirectory, to, "linkat");
    return real(fromDirectory, from, toDirectory, to, flags);
}

}  // extern "C"

// A preload library for tests: a signal arrives while the program renames a file,
// as a kill from another process would, after the program has drawn its screen and
// before it ends.
//
//   ORVANE_SIGNAL_AT_RENAME=N   the signal number raised just before each rename
//
// Calls: rename, renameat, renameat2; each then goes through unchanged. Without the
// variable nothing is raised.
#include <dlfcn.h>
#include <stdio.h>

#include <csignal>
#include <cstdlib>

namespace {

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void RaiseChosen() {
    const char* number = std::getenv("ORVANE_SIGNAL_AT_RENAME");
    if (number != nullptr) std::raise(std::atoi(number));
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to) {
    static auto real = Next<int (*)(const char*, const char*)>("rename");
    RaiseChosen();
    return real(from, to);
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
    RaiseChosen();
    return real(fromDirectory, from, toDirectory, to);
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags) {
    static auto real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    RaiseChosen();
    return real(fromDirectory, from, toDirectory, to, flags);
}

}  // extern "C"

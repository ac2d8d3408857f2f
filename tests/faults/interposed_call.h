// What the preload libraries share: the C library's own call behind the one they
// put in its place, and the mode argument of an open.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>

namespace interposed {

// The same call of the library behind this one (the C library).
template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

inline bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

}  // namespace interposed

// Declares `mode`, the mode an open-like call of (..., flags, ...) was given, or 0
// where its flags take none. A macro: the arguments can be read only in the
// variadic function itself.
#define INTERPOSED_MODE(flags)                      \
    mode_t mode = 0;                                \
    if (interposed::TakesMode(flags)) {             \
        va_list rest;                               \
        va_start(rest, flags);                      \
        mode = va_arg(rest, mode_t);                \
        va_end(rest);                               \
    }

#include "restore_stack.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace console::restore_stack {
namespace {

constexpr int kCapacity = 8;
void (*steps[kCapacity])() = {};
std::atomic<int> count{0};

}  // namespace

void Push(void (*undo)()) {
    int n = count.load();
    if (n == kCapacity) {
        // The console registers a handful at start; one that did not fit would
        // leave something undone on every way out.
        std::fputs("console: more undo steps than the restore stack holds\n", stderr);
        std::abort();
    }
    steps[n] = undo;
    count.store(n + 1);
}

void RunAll() {
    // Each step is taken off before it runs, so a signal arriving during the
    // restore never runs a step twice.
    for (int n = count.exchange(0); n > 0; --n) steps[n - 1]();
}

}  // namespace console::restore_stack

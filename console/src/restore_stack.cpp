#include "restore_stack.h"

#include <atomic>

namespace console::restore_stack {
namespace {

constexpr int kCapacity = 8;
void (*steps[kCapacity])() = {};
std::atomic<int> count{0};

}  // namespace

void Push(void (*undo)()) {
    int n = count.load();
    if (n == kCapacity) return;  // the console registers a handful; more is a bug
    steps[n] = undo;
    count.store(n + 1);
}

void RunAll() {
    // Each step is taken off before it runs, so a signal arriving during the
    // restore never runs a step twice.
    for (int n = count.exchange(0); n > 0; --n) steps[n - 1]();
}

}  // namespace console::restore_stack

// beep_probe [COUNT [keys]]: times COUNT calls of Beep(780, 90), the installer's
// completion tone, on a monotonic clock. One line per call on standard error: the
// milliseconds it took. Standard output is the console's, a terminal or a pipe.
// With "keys" it reads keys, as the installer does (its terminal raw), for a bench
// that types keys during the beeps.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"

namespace {

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const bool keys = argc > 2 && std::strcmp(argv[2], "keys") == 0;
    console::StartConsole(keys ? console::Keyboard::Read : console::Keyboard::None);
    int count = argc > 1 ? std::atoi(argv[1]) : 20;
    for (int i = 0; i < count; ++i) {
        double start = NowMs();
        console::Beep(780, 90);
        dprintf(STDERR_FILENO, "%.3f\n", NowMs() - start);
    }
    console::EndProgram(0);
}

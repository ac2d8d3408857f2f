// Measures, through a real pseudo-terminal and the line-input probe:
//   - the delay from a lone Esc to the erased line on screen (target: 50 ms at most);
//   - the CPU a program uses while it waits for a key (target: 0 ticks in 2 s).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_terminal.h"

namespace {

using pty_terminal::Session;
using Clock = std::chrono::steady_clock;

Session StartProbe() {
    pty_terminal::Options options;
    options.argv = {READ_LINE_PROBE, "/"};  // "/" exists: it reads at once
    Session s = Session::Start(options);
    s.WaitForText("ready");
    return s;
}

bool LineTyped(const Session& s) { return s.RowText(2).rfind("abc", 0) == 0; }
bool LineErased(const Session& s) { return s.RowText(2).find_first_not_of(' ') == std::string::npos; }

// utime + stime of a process, in clock ticks.
long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int n = 3; n <= 15 && rest >> field; ++n) {
        if (n == 14) utime = std::stol(field);
        if (n == 15) stime = std::stol(field);
    }
    return utime + stime;
}

void MeasureEscape() {
    constexpr int kRuns = 20;
    std::vector<double> delays;
    for (int run = 0; run < kRuns; ++run) {
        Session s = StartProbe();
        s.Send("abc");
        if (!s.WaitUntil(LineTyped)) continue;
        Clock::time_point start = Clock::now();
        s.Send("\x1b");
        if (!s.WaitUntil(LineErased)) continue;
        delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    if (delays.empty()) {
        std::printf("esc to erased line: no run completed\n");
        return;
    }
    std::sort(delays.begin(), delays.end());
    std::printf("esc to erased line: min %.1f ms, median %.1f ms, max %.1f ms over %zu runs (target <= 50 ms)\n",
                delays.front(), delays[delays.size() / 2], delays.back(), delays.size());
}

void MeasureIdleCpu() {
    Session s = StartProbe();
    s.Send("abc");
    s.WaitUntil(LineTyped);
    long before = CpuTicks(s.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long after = CpuTicks(s.Pid());
    std::printf("cpu while waiting for a key: %ld ticks in 2 s (target 0; %ld ticks a second)\n",
                after - before, sysconf(_SC_CLK_TCK));
}

}  // namespace

int main() {
    MeasureEscape();
    MeasureIdleCpu();
}

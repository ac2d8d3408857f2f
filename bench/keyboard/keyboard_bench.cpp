// Measures, through a real pseudo-terminal and the line-input probe, the delay from
// a lone Esc to the erased line on screen (target: 50 ms at most). The CPU used
// while waiting for a key is measured on the installer itself (start_cost_bench).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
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
    // The row of the summary table scripts/run-benchmarks gathers.
    std::printf("| lone Esc to its effect (median of %zu) | %.1f ms | | | at most 50 ms |\n", delays.size(),
                delays[delays.size() / 2]);
}

}  // namespace

int main() {
    MeasureEscape();
}

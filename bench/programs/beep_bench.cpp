// How long Beep(780, 90) lasts (target: 90 ms, within 5 ms), with standard output
// on a pseudo-terminal (the bell is rung) and on a pipe (plain output, no sound), and
// on the terminal again with a key typed every 10 ms by a program that reads keys:
// a key typed during a beep must not cut it short. Figures are printed; nothing is
// asserted.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

// The summary table's rows, printed after the figures.
std::string summary;

constexpr int kBeeps = 20;

enum class Run { Terminal, Pipe, TerminalWithKeys };

void Measure(Run run) {
    bench::Launch launch;
    launch.argv = {BEEP_PROBE, std::to_string(kBeeps)};
    if (run == Run::TerminalWithKeys) launch.argv.push_back("keys");
    launch.outputToPipe = run == Run::Pipe;
    bench::Child child = bench::Child::Start(launch);
    if (run == Run::TerminalWithKeys) child.TypeUntilEnd("x", std::chrono::milliseconds(10));
    bench::Cost cost = child.WaitForEnd();

    std::vector<double> durations;
    const char* p = child.Errors().c_str();
    for (char* end = nullptr;; p = end) {
        double ms = std::strtod(p, &end);
        if (end == p) break;
        durations.push_back(ms);
    }
    const char* where = run == Run::Pipe               ? "output to a pipe:    "
                        : run == Run::TerminalWithKeys ? "terminal, keys typed:"
                                                       : "output to a terminal:";
    if (cost.status != 0 || durations.empty()) {
        std::printf("  %s probe ended with status %d after %zu beeps\n", where, cost.status, durations.size());
        return;
    }
    bench::Spread spread = bench::SpreadOf(durations);
    double worst = 0;
    for (double ms : durations) worst = std::max(worst, std::abs(ms - 90.0));
    std::printf("  %s median %.2f ms [%.2f-%.2f], furthest from 90 ms by %.2f ms (%zu beeps)\n", where,
                spread.median, spread.low, spread.high, worst, durations.size());
    summary.append("| `Beep(780, 90)`, ")
        .append(run == Run::Pipe ? "output to a pipe" : run == Run::TerminalWithKeys ? "terminal, keys typed" : "terminal");
    char row[96];
    std::snprintf(row, sizeof row, " | %.2f ms (median), furthest %.2f ms off | 90 ms | | 90 +- 5 ms |\n", spread.median,
                  worst);
    summary.append(row);
}

}  // namespace

int main() {
    std::printf("Beep(780, 90), timed inside the program (target 90 ms +- 5 ms; median [10th-90th percentile]):\n");
    Measure(Run::Terminal);
    Measure(Run::Pipe);
    Measure(Run::TerminalWithKeys);
    // The rows of the summary table scripts/run-benchmarks gathers.
    std::printf("%s", summary.c_str());
}

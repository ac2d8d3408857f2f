// What starting the programs costs, beside a program that does nothing, built and
// linked the same way: wall and CPU time from the fork to the first prompt of
// install and to the end of a whole pervolt run, and peak resident memory. The same
// again for each other way of linking the C++ runtime, and the CPU install uses
// while it waits at its prompt. Figures are printed; nothing is asserted.
//
// Targets: time within 1.5 x the do-nothing program's, peak memory at most 2.4 MB,
// no CPU at all (0 ticks in 2 s) while waiting for a key.
//
//   start_cost_bench [RUNS]      RUNS of each program, 200 unless given
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "ansi_news_file.h"
#include "child_process.h"
#include "installer_runs.h"
#include "link_variants.h"
#include "news_file_name.h"

namespace {

using namespace std::chrono_literals;
using bench::Child;
using bench::Cost;
using bench::Launch;

// The words of the first prompt's label, which reach the terminal as they are; the
// blanks that pad it may reach it as a cursor move instead.
constexpr std::string_view kFirstPrompt =
    installer_runs::kPromptLabels[0].substr(0, installer_runs::kPromptLabels[0].find("  "));

Launch Program(std::vector<std::string> argv, std::string directory = {}) {
    Launch launch;
    launch.argv = std::move(argv);
    launch.cwd = std::move(directory);
    return launch;
}

struct Programs {
    std::string label;
    std::string nothing, install, pervolt;
};

enum Kind { kNothing, kInstall, kPervolt, kKinds };

struct Figures {
    std::vector<double> wall[kKinds], cpu[kKinds];
    long peak[kKinds] = {};
    long installWholeRunPeak = 0;
    int failures = 0;
};

std::string NewsFilePath(const std::string& directory) {
    return directory + "/" + test_support::kNewsFileName;
}

bool NewsFileThere(const std::string& directory) { return access(NewsFilePath(directory).c_str(), F_OK) == 0; }

void RemoveNewsFile(const std::string& directory) { unlink(NewsFilePath(directory).c_str()); }

// One run of the installer until its first prompt is on the screen; it is then
// blocked in its first key read, and killed.
Cost InstallToFirstPrompt(const std::string& program, const std::string& directory, long& peak) {
    Child child = Child::Start(Program({program}, directory));
    if (!child.WaitForOutput(kFirstPrompt, 30s)) return {};
    double wall = child.ElapsedMs();
    peak = std::max(peak, bench::PeakKbOf(child.Pid()));
    Cost cost = child.Kill();
    cost.wallMs = wall;
    cost.status = 0;
    return cost;
}

Cost PervoltRun(const std::string& program, const std::string& directory) {
    bench::WriteAnsiNewsFile(directory);
    Child child = Child::Start(Program({program, bench::kAnsiNewsFileName}, directory));
    Cost cost = child.WaitForEnd();
    if (!NewsFileThere(directory)) cost.status = -1;
    RemoveNewsFile(directory);
    return cost;
}

Figures Measure(const Programs& programs, int runs) {
    Figures figures;
    bench::ScratchDirectory directory;
    auto note = [&](Kind kind, const Cost& cost) {
        if (cost.status != 0) {
            ++figures.failures;
            return;
        }
        figures.wall[kind].push_back(cost.wallMs);
        figures.cpu[kind].push_back(cost.cpuMs);
    };
    // In turns, so that whatever else the machine does falls on all three alike.
    for (int run = 0; run < runs; ++run) {
        note(kNothing, Child::Start(Program({programs.nothing})).WaitForEnd());
        note(kInstall, InstallToFirstPrompt(programs.install, directory.Path(), figures.peak[kInstall]));
        note(kPervolt, PervoltRun(programs.pervolt, directory.Path()));
    }
    for (int run = 0; run < 3; ++run) {
        figures.peak[kNothing] = std::max(figures.peak[kNothing], bench::PeakAtExitKb(Program({programs.nothing})));
        bench::WriteAnsiNewsFile(directory.Path());
        figures.peak[kPervolt] =
            std::max(figures.peak[kPervolt],
                     bench::PeakAtExitKb(Program({programs.pervolt, bench::kAnsiNewsFileName}, directory.Path())));
        RemoveNewsFile(directory.Path());
        Launch answered = Program({programs.install}, directory.Path());
        answered.input = installer_runs::kExampleAnswers;
        figures.installWholeRunPeak = std::max(figures.installWholeRunPeak, bench::PeakAtExitKb(answered));
    }
    return figures;
}

std::string Column(const std::vector<double>& values, const std::vector<double>& floor) {
    bench::Spread s = bench::SpreadOf(values);
    char text[96];
    if (&values == &floor) {
        std::snprintf(text, sizeof text, "%6.2f [%.2f-%.2f]       ", s.median, s.low, s.high);
    } else {
        double ratio = s.median / bench::SpreadOf(floor).median;
        std::snprintf(text, sizeof text, "%6.2f [%.2f-%.2f] %4.2fx", s.median, s.low, s.high, ratio);
    }
    return text;
}

void Print(const Programs& programs, const Figures& f, int runs) {
    std::printf("\n%s:\n", programs.label.c_str());
    std::printf("  %-26s %-27s %-27s %s\n", "", "wall ms", "cpu ms", "peak kB");
    const char* names[kKinds] = {"do-nothing, whole run", "install, to first prompt", "pervolt, whole run"};
    for (int kind = 0; kind < kKinds; ++kind) {
        std::printf("  %-26s %-27s %-27s %5ld", names[kind], Column(f.wall[kind], f.wall[kNothing]).c_str(),
                    Column(f.cpu[kind], f.cpu[kNothing]).c_str(), f.peak[kind]);
        if (kind == kInstall) std::printf(" (whole run from a pipe: %ld)", f.installWholeRunPeak);
        std::printf("\n");
    }
    if (f.failures > 0) std::printf("  %d of %d runs failed and are left out\n", f.failures, runs * kKinds);
}

// The installer at its first prompt, left alone for two seconds.
void MeasureIdle(const std::string& install) {
    bench::ScratchDirectory directory;
    Child child = Child::Start(Program({install}, directory.Path()));
    if (!child.WaitForOutput(kFirstPrompt, 30s)) {
        std::printf("\ninstall waiting at its first prompt: the prompt never came\n");
        return;
    }
    std::this_thread::sleep_for(200ms);  // past the first key read's start
    long ticks = bench::CpuTicksOf(child.Pid());
    long long ns = bench::CpuNanosecondsOf(child.Pid());
    std::this_thread::sleep_for(2s);
    ticks = bench::CpuTicksOf(child.Pid()) - ticks;
    ns = bench::CpuNanosecondsOf(child.Pid()) - ns;
    std::printf("\ninstall waiting at its first prompt: %ld ticks in 2 s (target 0), %lld us on a CPU\n", ticks,
                ns / 1000);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    std::printf("start-up cost, %d runs of each, median [10th-90th percentile] and ratio to do-nothing\n", runs);
    std::printf("targets: time <= 1.5x do-nothing, peak memory <= 2400 kB (VmHWM)\n");

    for (const LinkVariant& v : kLinkVariants) {
        Programs programs{std::string("linked with: ") + v.options, v.nothing, v.install, v.pervolt};
        Print(programs, Measure(programs, runs), runs);
    }
    MeasureIdle(INSTALL_PROGRAM);
}

// What starting the programs costs, beside a program that does nothing, built and
// linked the same way: wall and CPU time from the fork to the first prompt of
// install and to the end of a whole pervolt run, and peak resident memory; pervolt
// also beside a program that makes its one rename and nothing else. The same again
// for each other way of linking the C++ runtime, and the CPU install uses while it
// waits at its prompt. Figures are printed; nothing is asserted.
//
// Each round runs every program once, in turn, and a ratio is taken within the
// round (the program's time over its floor's in that round), so that whatever else
// the machine does falls on both alike; the ratio shown is the median of the
// rounds'. Peak memory is VmHWM of /proc/PID/status, read at the first prompt for
// install and at the exit (a ptrace stop on the way out) for the others.
//
// Targets: time within 1.5 x the do-nothing program's, pervolt (hardened, static)
// within 1.15 x the rename alone, peak memory at most 2.4 MB, no CPU at all (0
// ticks in 2 s) while waiting for a key.
//
//   start_cost_bench [RUNS]      RUNS rounds, 200 unless given
//
// ORVANE_BENCH_TARBALL_BIN=DIR: the fully static programs measured are DIR/installer
// and DIR/pervolt, as a tree configured with ORVANE_STATIC builds them (the
// tarballs' programs, compiled hardened too); without it, this tree's own sources
// linked the tarballs' way (scripts/run-benchmarks always gives it).
#include <unistd.h>

#include <algorithm>
#include <iterator>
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
    std::string nothing, renameFloor, install, pervolt;
};

enum Kind { kNothing, kFloor, kInstall, kPervolt, kKinds };

constexpr const char* kNames[kKinds] = {"do-nothing, whole run", "rename alone, whole run",
                                        "install, to first prompt", "pervolt, whole run"};

// What each kind is measured against: the do-nothing program (itself, for it), and
// for pervolt the rename alone.
constexpr Kind kAgainst[kKinds] = {kNothing, kNothing, kNothing, kFloor};

struct Figures {
    // One entry a round, the rounds in which every program ran as it should.
    std::vector<double> wall[kKinds], cpu[kKinds];
    long peak[kKinds] = {};
    long installWholeRunPeak = 0;
    int failedRounds = 0;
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

// pervolt, or the rename alone, installing the news file.
Cost RenameRun(const std::string& program, const std::string& directory) {
    bench::WriteAnsiNewsFile(directory);
    Child child = Child::Start(Program({program, bench::kAnsiNewsFileName}, directory));
    Cost cost = child.WaitForEnd();
    if (!NewsFileThere(directory)) cost.status = -1;
    RemoveNewsFile(directory);
    return cost;
}

long RenamePeak(const std::string& program, const std::string& directory) {
    bench::WriteAnsiNewsFile(directory);
    long peak = bench::PeakAtExitKb(Program({program, bench::kAnsiNewsFileName}, directory));
    RemoveNewsFile(directory);
    return peak;
}

Figures Measure(const Programs& programs, int runs) {
    Figures figures;
    bench::ScratchDirectory directory;
    for (int run = 0; run < runs; ++run) {
        Cost round[kKinds];
        round[kInstall] = InstallToFirstPrompt(programs.install, directory.Path(), figures.peak[kInstall]);
        // The installer is killed at its prompt, and the kernel's workers are still
        // tearing down its terminal once it is reaped: whatever ran next paid for it
        // (measured: some 10% of a run). An untimed run takes that.
        Child::Start(Program({programs.nothing})).WaitForEnd();
        round[kNothing] = Child::Start(Program({programs.nothing})).WaitForEnd();
        // The rename alone and pervolt take turns going first: each run leaves the
        // next a directory and caches in the state it left them.
        if (run % 2 == 0) {
            round[kFloor] = RenameRun(programs.renameFloor, directory.Path());
            round[kPervolt] = RenameRun(programs.pervolt, directory.Path());
        } else {
            round[kPervolt] = RenameRun(programs.pervolt, directory.Path());
            round[kFloor] = RenameRun(programs.renameFloor, directory.Path());
        }
        if (std::any_of(std::begin(round), std::end(round), [](const Cost& c) { return c.status != 0; })) {
            ++figures.failedRounds;
            continue;
        }
        for (int kind = 0; kind < kKinds; ++kind) {
            figures.wall[kind].push_back(round[kind].wallMs);
            figures.cpu[kind].push_back(round[kind].cpuMs);
        }
    }
    for (int run = 0; run < 3; ++run) {
        figures.peak[kNothing] = std::max(figures.peak[kNothing], bench::PeakAtExitKb(Program({programs.nothing})));
        figures.peak[kFloor] = std::max(figures.peak[kFloor], RenamePeak(programs.renameFloor, directory.Path()));
        figures.peak[kPervolt] = std::max(figures.peak[kPervolt], RenamePeak(programs.pervolt, directory.Path()));
        Launch answered = Program({programs.install}, directory.Path());
        answered.input = installer_runs::kExampleAnswers;
        figures.installWholeRunPeak = std::max(figures.installWholeRunPeak, bench::PeakAtExitKb(answered));
    }
    return figures;
}

// The ratio of each round's figure to its floor's in the same round.
bench::Spread PairedRatio(const std::vector<double>& values, const std::vector<double>& floor) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < values.size() && i < floor.size(); ++i) {
        if (floor[i] > 0) ratios.push_back(values[i] / floor[i]);
    }
    return bench::SpreadOf(ratios);
}

std::string Column(const std::vector<double>& values, const std::vector<double>& floor, bool isFloor) {
    bench::Spread s = bench::SpreadOf(values);
    char text[96];
    if (isFloor) {
        std::snprintf(text, sizeof text, "%5.2f [%.2f-%.2f]", s.median, s.low, s.high);
    } else {
        bench::Spread r = PairedRatio(values, floor);
        std::snprintf(text, sizeof text, "%5.2f [%.2f-%.2f] %4.2fx [%.2f-%.2f]", s.median, s.low, s.high, r.median,
                      r.low, r.high);
    }
    return text;
}

void Print(const Programs& programs, const Figures& f, int runs) {
    std::printf("\n%s:\n", programs.label.c_str());
    std::printf("  %-25s %-38s %-38s %s\n", "", "wall ms, ratio to its floor", "cpu ms, ratio to its floor",
                "peak kB");
    for (int kind = 0; kind < kKinds; ++kind) {
        const bool isFloor = kAgainst[kind] == kind;
        std::printf("  %-25s %-38s %-38s %5ld", kNames[kind],
                    Column(f.wall[kind], f.wall[kAgainst[kind]], isFloor).c_str(),
                    Column(f.cpu[kind], f.cpu[kAgainst[kind]], isFloor).c_str(), f.peak[kind]);
        if (kind == kInstall) std::printf(" (whole run from a pipe: %ld)", f.installWholeRunPeak);
        if (kind == kPervolt) std::printf("  (floor: the rename alone)");
        std::printf("\n");
    }
    if (f.failedRounds > 0) std::printf("  %d of %d rounds had a run fail and are left out\n", f.failedRounds, runs);
}

// The rows of the summary table scripts/run-benchmarks gathers ("| " lines);
// `target` the pervolt row's against the rename alone, "" for none.
void PrintSummary(const Figures& f, const char* link, const char* target) {
    auto ratio = [&](Kind kind, Kind against) {
        const bench::Spread r = PairedRatio(f.wall[kind], f.wall[against]);
        char text[64];
        std::snprintf(text, sizeof text, "%.2fx [%.2f-%.2f]", r.median, r.low, r.high);
        return std::string(text);
    };
    auto ms = [&](Kind kind) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f ms", bench::SpreadOf(f.wall[kind]).median);
        return std::string(text);
    };
    std::printf("| `install` to first prompt, %s | %s | do-nothing %s | %s | within 1.5x |\n", link,
                ms(kInstall).c_str(), ms(kNothing).c_str(), ratio(kInstall, kNothing).c_str());
    std::printf("| `pervolt` whole run, %s | %s | do-nothing %s | %s | within 1.5x |\n", link, ms(kPervolt).c_str(),
                ms(kNothing).c_str(), ratio(kPervolt, kNothing).c_str());
    std::printf("| `pervolt` whole run, %s | %s | the rename alone %s | %s | %s |\n", link, ms(kPervolt).c_str(),
                ms(kFloor).c_str(), ratio(kPervolt, kFloor).c_str(), target);
    std::printf("| peak memory (VmHWM), %s | `install` %ld kB at the prompt (%ld kB whole run), `pervolt` %ld kB | "
                "do-nothing %ld kB | | at most 2400 kB |\n",
                link, f.peak[kInstall], f.installWholeRunPeak, f.peak[kPervolt], f.peak[kNothing]);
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
    std::printf("| CPU while `install` waits at its first prompt | %ld ticks in 2 s | | | 0 |\n", ticks);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    std::printf("start-up cost, %d rounds, median [10th-90th percentile]; each ratio is to its floor in the same\n"
                "round (the do-nothing program; for pervolt the rename alone), median of the rounds'\n",
                runs);
    std::printf("targets: time <= 1.5x do-nothing, pervolt (static, hardened) <= 1.15x the rename alone,\n"
                "peak memory <= 2400 kB (VmHWM)\n");

    std::vector<std::string> summary;
    for (std::size_t at = 0; at < std::size(kLinkVariants); ++at) {
        const LinkVariant& v = kLinkVariants[at];
        Programs programs{std::string("linked with: ") + v.options, v.nothing, v.renameFloor, v.install, v.pervolt};
        const char* tarballBin = std::getenv("ORVANE_BENCH_TARBALL_BIN");
        const bool tarballs = v.way == LinkWay::FullyStatic && tarballBin != nullptr && *tarballBin != '\0';
        if (tarballs) {
            programs.install = std::string(tarballBin) + "/installer";
            programs.pervolt = std::string(tarballBin) + "/pervolt";
            programs.label += " (the programs: " + programs.install + ", " + programs.pervolt + ")";
        }
        Figures figures = Measure(programs, runs);
        Print(programs, figures, runs);
        // The target is the tarballs' programs': this tree's sources linked their way
        // lack the hardening they are compiled with.
        const char* link = v.way == LinkWay::AsBuilt            ? "as built"
                           : v.way == LinkWay::SharedCxxRuntime ? "C++ runtime shared, bound at start (Debian)"
                           : tarballs                           ? "fully static, hardened (tarballs)"
                                                                : "fully static, this tree's flags";
        std::printf("\n");
        PrintSummary(figures, link, tarballs ? "within 1.15x" : "");
    }
    MeasureIdle(INSTALL_PROGRAM);
}

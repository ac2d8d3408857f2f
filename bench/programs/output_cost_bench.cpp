// What the programs send to the terminal: bytes and write calls of a whole installer
// run typed key by key, and of two converter runs, in a real pseudo-terminal, against
// the least bytes that draw the same sequence of screens; and the installer's title
// screen at each kind of terminal (colors, code page 437, no erase in the
// background). Figures are printed; nothing is asserted. Targets: within 1.3x of
// that bound, one write per wait.
//
// Each program runs under strace, which logs every write(2) with its bytes and every
// wait: a key read (a poll on standard input), a pause (a ppoll on no descriptor)
// and the end (exit_group); a poll that may not sleep is a look, not a wait. The writes, replayed into libvterm, give the screen at
// each wait; the bound is priced by the cost model in bench/support.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ansi_news_file.h"
#include "child_process.h"
#include "cp437_terminal.h"
#include "installer_runs.h"
#include "least_bytes.h"
#include "pty_terminal.h"
#include "shown_screen.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 30s;  // a loaded machine, and strace, slow the program down

// --- The trace ----------------------------------------------------------------------

enum class Wait { KeyRead, Pause, End };

struct TraceEvent {
    bool isWait = false;
    Wait wait = Wait::End;
    std::string bytes;  // a write to the terminal: the bytes it took
};

std::string FindStrace() {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        std::string dir(dirs.substr(0, dirs.find(':')));
        dirs.remove_prefix(std::min(dirs.size(), dir.size() + 1));
        std::string candidate = (dir.empty() ? "." : dir) + "/strace";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::vector<std::string> UnderStrace(const std::string& strace, const std::string& log,
                                     std::vector<std::string> argv) {
    std::vector<std::string> traced = {strace, "-f", "-qq", "-e", "signal=none", "-xx", "-s", "1000000",
                                       "-e", "trace=/^(write|poll|ppoll|exit_group)$",
                                       "-o", log};
    traced.insert(traced.end(), argv.begin(), argv.end());
    return traced;
}

// The bytes of a string strace printed with -xx: every byte as \xHH.
std::string HexString(std::string_view quoted) {
    std::string bytes;
    for (std::size_t i = 0; i + 3 < quoted.size() && quoted.substr(i, 2) == "\\x"; i += 4)
        bytes += static_cast<char>(std::stoi(std::string(quoted.substr(i + 2, 2)), nullptr, 16));
    return bytes;
}

std::optional<TraceEvent> ParseCall(std::string_view call) {
    std::string_view name = call.substr(0, call.find('('));
    TraceEvent event;
    if (name == "write") {
        int fd = std::atoi(std::string(call.substr(6, 4)).c_str());
        if (fd != 1 && fd != 2) return std::nullopt;  // a file, not the terminal
        std::size_t open = call.find('"'), close = call.find('"', open + 1);
        event.bytes = HexString(call.substr(open + 1, close - open - 1));
        long taken = std::atol(std::string(call.substr(call.rfind(" = ") + 3)).c_str());
        event.bytes.resize(static_cast<std::size_t>(std::clamp(taken, 0L, long(event.bytes.size()))));
        return event;
    }
    event.isWait = true;
    // A poll that may not sleep only looks (at keys typed while no prompt reads): no wait.
    const std::string_view arguments = call.substr(0, call.find(") "));
    if ((name == "poll" && arguments.ends_with(", 0")) ||
        (name == "ppoll" && arguments.find("{tv_sec=0, tv_nsec=0}") != std::string_view::npos)) {
        return std::nullopt;
    }
    if ((name == "poll" || name == "ppoll") && call.find("{fd=0,") != std::string_view::npos) {
        event.wait = Wait::KeyRead;
    } else if (name == "ppoll" && call.substr(name.size()).starts_with("([], 0,")) {
        event.wait = Wait::Pause;  // no descriptor, only the time limit: the console's pause
    } else if (name == "exit_group") {
        event.wait = Wait::End;
    } else {
        return std::nullopt;  // waiting for the terminal to take output is part of a write
    }
    return event;
}

std::vector<TraceEvent> ParseTrace(const std::string& log) {
    std::vector<TraceEvent> events;
    std::map<std::string, std::string> unfinished;  // by pid: a call a signal or a thread cut in two
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string_view line(log.data() + start, end - start);
        start = end + 1;
        std::string pid(line.substr(0, line.find(' ')));
        line.remove_prefix(std::min(line.size(), line.find_first_not_of(' ', pid.size())));
        std::string call(line);
        constexpr std::string_view kCut = " <unfinished ...>";
        if (line.ends_with(kCut)) {
            unfinished[pid] = std::string(line.substr(0, line.size() - kCut.size()));
            continue;
        }
        if (line.starts_with("<... ")) {
            std::size_t resumed = line.find("resumed>");
            if (resumed == std::string_view::npos) continue;
            call = unfinished[pid] + std::string(line.substr(resumed + 8));
        }
        if (std::optional<TraceEvent> event = ParseCall(call)) events.push_back(std::move(*event));
    }
    return events;
}

// --- The figures ----------------------------------------------------------------------

struct Step {
    Wait wait;
    int writes = 0;
    std::size_t bytes = 0, bound = 0;
    std::size_t modes = 0;  // of the bytes: terminal modes and the bell, no drawing
};

// Autowrap off and on, the cursor hidden and shown, the plain pen given back at the
// end, and the bell: what the program sends besides drawing.
std::size_t ModeBytes(std::string_view bytes) {
    std::size_t total = 0;
    for (std::string_view mode : {"\x1b[?7l", "\x1b[?7h", "\x1b[?25l", "\x1b[?25h", "\x1b[0m", "\a"})
        for (std::size_t at = bytes.find(mode); at != std::string_view::npos; at = bytes.find(mode, at + 1))
            total += mode.size();
    return total;
}

// The terminal a run is priced at: a code page 437 one, or one that erases in its
// own colors.
struct Pricing {
    bool cp437 = false;
    bool erasesInOwnColors = false;
};

std::vector<Step> StepsOf(const std::vector<TraceEvent>& events, Pricing pricing) {
    std::vector<Step> steps;
    bench::Emulator emulator(pricing.cp437, {.erasesInOwnColors = pricing.erasesInOwnColors});
    bench::Screen before = emulator.Snapshot();
    bench::Drawer drawer;
    drawer.ansiBbs = pricing.cp437;
    drawer.erasesInOwnColors = pricing.erasesInOwnColors;
    Step current{Wait::End};
    for (const TraceEvent& event : events) {
        if (!event.isWait) {
            emulator.Feed(event.bytes);
            ++current.writes;
            current.bytes += event.bytes.size();
            current.modes += ModeBytes(event.bytes);
            continue;
        }
        bench::Screen now = emulator.Snapshot();
        current.wait = event.wait;
        current.bound = bench::LeastBytes(drawer, before, now);
        steps.push_back(current);
        before = now;
        current = Step{Wait::End};
    }
    return steps;
}

const char* WaitName(Wait wait, bool many) {
    switch (wait) {
        case Wait::KeyRead: return many ? "key reads" : "key read";
        case Wait::Pause: return many ? "pauses" : "pause";
        case Wait::End: return "end";
    }
    return "";
}

void PrintLine(const std::string& what, int waits, const Step& step) {
    std::printf("  %-24s %3d %6d %7zu %6zu %6zu", what.c_str(), waits, step.writes, step.bytes, step.modes, step.bound);
    if (step.bound > 0)
        std::printf("  %5.2fx %5.2fx", double(step.bytes) / double(step.bound),
                    double(step.bytes - step.modes) / double(step.bound));
    std::printf("\n");
}

// The summary table's rows (scripts/run-benchmarks gathers every "| " line),
// printed after the figures.
std::string summary;

void AddSummaryRow(const std::string& figure, const Step& step, bool drawing, const char* target) {
    const std::size_t bytes = drawing ? step.bytes - step.modes : step.bytes;
    char row[512];
    std::snprintf(row, sizeof row, "| %s | %zu bytes%s, %d write%s | bound %zu | %.2fx | %s |\n", figure.c_str(), bytes,
                  drawing ? " of drawing" : "", step.writes, step.writes == 1 ? "" : "s", step.bound, double(bytes) / double(step.bound), target);
    summary.append(row);
}

// The first wait alone (the first screen), then each run of waits of one kind.
// `Summary` names the summary row of the whole run, if it has one.
struct Summary {
    std::string figure;
    bool drawing = false;
    const char* target = "";
};
void Report(const std::string& title, const std::vector<TraceEvent>& events, Pricing pricing = {},
            const Summary& row = {}) {
    std::vector<Step> steps = StepsOf(events, pricing);
    std::printf("\n%s:\n", title.c_str());
    if (steps.empty()) {
        std::printf("  no wait in the trace\n");
        return;
    }
    std::printf("  %-24s %3s %6s %7s %6s %6s  %6s %6s\n", "", "waits", "writes", "bytes", "modes", "bound",
                "ratio", "drawing");
    Step total{Wait::End};
    int mostWrites = 0;
    for (std::size_t i = 0; i < steps.size();) {
        std::size_t j = i + 1;
        while (i > 0 && j < steps.size() && steps[j].wait == steps[i].wait) ++j;
        Step group{steps[i].wait};
        for (std::size_t k = i; k < j; ++k) {
            group.writes += steps[k].writes;
            group.bytes += steps[k].bytes;
            group.bound += steps[k].bound;
            group.modes += steps[k].modes;
            mostWrites = std::max(mostWrites, steps[k].writes);
        }
        int waits = static_cast<int>(j - i);
        std::string what = i == 0 ? std::string(group.wait == Wait::End ? "to the " : "to the first ") +
                                        WaitName(group.wait, false)
                                  : std::to_string(waits) + " " + WaitName(group.wait, waits > 1);
        PrintLine(what, waits, group);
        total.writes += group.writes;
        total.bytes += group.bytes;
        total.bound += group.bound;
        total.modes += group.modes;
        i = j;
    }
    PrintLine("whole run", static_cast<int>(steps.size()), total);
    std::printf("  most writes before one wait: %d\n", mostWrites);
    if (!row.figure.empty() && total.bound > 0) AddSummaryRow(row.figure, total, row.drawing, row.target);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --- The runs -------------------------------------------------------------------------

// The harness's terminal (TERM=xterm-256color, no COLORTERM) unless `env` says
// otherwise. A leak check cannot run under strace.
pty_terminal::Session Start(std::vector<std::string> argv, const std::string& cwd, bool cp437 = false,
                            std::vector<std::string> env = {}) {
    pty_terminal::Options options;
    options.argv = std::move(argv);
    options.cwd = cwd;
    options.env = {"ASAN_OPTIONS=detect_leaks=0", cp437 ? "ORVANE_CHARSET=cp437" : "ORVANE_CHARSET"};
    options.env.insert(options.env.end(), env.begin(), env.end());
    if (cp437) options.terminalCharset = cp437_terminal::AsCp437Terminal;
    return pty_terminal::Session::Start(options);
}

// Six answers typed one key at a time, each key only once the last one shows.
bool TypeInstallerRun(pty_terminal::Session& s) {
    for (int i = 0; i < 6; ++i) {
        const int row = installer_runs::kFirstPromptRow + i;
        auto prompted = [&](const pty_terminal::Session& t) { return installer_runs::AtPrompt(t, i); };
        if (!s.WaitUntil(prompted, kPatience)) return false;
        const std::string_view answer = installer_runs::kAnswersByPrompt[static_cast<std::size_t>(i)];
        for (std::size_t k = 0; k < answer.size(); ++k) {
            const std::string key(answer.substr(k, 1));
            s.Send(key);
            const int column = installer_runs::kAnswerColumn + static_cast<int>(k);
            if (!s.WaitUntil([&](const pty_terminal::Session& t) { return t.Cell(column, row).text == key; },
                             kPatience))
                return false;
        }
        s.Send("\r");
    }
    return s.WaitForText("Installation Complete...", kPatience) && s.WaitExit(kPatience) == 0;
}

void TraceInstaller(const std::string& strace, bool cp437) {
    bench::ScratchDirectory directory, traces;
    std::string log = traces.Path() + "/install.trace";
    pty_terminal::Session s = Start(UnderStrace(strace, log, {INSTALL_PROGRAM}), directory.Path(), cp437);
    if (!TypeInstallerRun(s)) {
        std::printf("\ninstaller: the typed run did not finish; the screen:\n%s", s.ScreenText().c_str());
        return;
    }
    Report(cp437 ? "installer at a code page 437 terminal (ORVANE_CHARSET=cp437), the bound one byte a glyph "
                   "and the colors in the ANSI-BBS forms; target for the title screen (to the first key read): "
                   "within 1.05x"
                 : "installer, 6 answers typed key by key (23 keys)",
           ParseTrace(ReadWholeFile(log)), {.cp437 = cp437},
           {cp437 ? "" : "whole installer run, six answers typed (`TERM=xterm-256color`)", false, "within 1.3x"});
}

// The title screen (to the first key read) at each kind of terminal, against the
// least bytes that draw it there.
void TraceTitleScreens(const std::string& strace) {
    struct Terminal {
        const char* what;
        std::vector<std::string> env;
        Pricing pricing;
    } terminals[] = {
        {"UTF-8, 16 colors (TERM=xterm)", {"TERM=xterm"}, {}},
        {"UTF-8, 256 colors (TERM=xterm-256color)", {}, {}},
        {"UTF-8, 24-bit (COLORTERM=truecolor)", {"COLORTERM=truecolor"}, {}},
        {"UTF-8, no erase in the background (ORVANE_BCE=no)", {"ORVANE_BCE=no"}, {.erasesInOwnColors = true}},
        {"code page 437 (ORVANE_CHARSET=cp437)", {}, {.cp437 = true}},
        {"code page 437, no erase in the background", {"ORVANE_BCE=no"}, {.cp437 = true, .erasesInOwnColors = true}},
    };
    std::printf("\ninstaller's title screen, to the first key read, at each kind of terminal:\n");
    std::printf("  %-52s %6s %6s  %6s\n", "", "bytes", "bound", "ratio");
    for (const Terminal& terminal : terminals) {
        bench::ScratchDirectory directory, traces;
        std::string log = traces.Path() + "/install.trace";
        pty_terminal::Session s =
            Start(UnderStrace(strace, log, {INSTALL_PROGRAM}), directory.Path(), terminal.pricing.cp437, terminal.env);
        const bool prompted =
            s.WaitUntil([](const pty_terminal::Session& t) { return installer_runs::AtPrompt(t, 0); }, kPatience);
        s.Send("\x03");  // Ctrl-C: the installer ends at once
        if (!prompted || !s.WaitExit(kPatience)) {
            std::printf("  %-52s did not show its first prompt\n", terminal.what);
            continue;
        }
        const std::vector<Step> steps = StepsOf(ParseTrace(ReadWholeFile(log)), terminal.pricing);
        if (steps.empty()) continue;
        const Step& title = steps.front();
        std::printf("  %-52s %6zu %6zu  %5.2fx\n", terminal.what, title.bytes, title.bound,
                    double(title.bytes) / double(title.bound));
        AddSummaryRow(std::string("title screen, ") + terminal.what, title, false,
                      terminal.pricing.cp437 && !terminal.pricing.erasesInOwnColors ? "within 1.05x" : "");
    }
}

void TraceConverter(const std::string& strace, const std::string& title, std::vector<std::string> arguments,
                    const Summary& row = {}) {
    bench::ScratchDirectory directory, traces;
    bench::WriteAnsiNewsFile(directory.Path());
    std::string log = traces.Path() + "/pervolt.trace";
    arguments.insert(arguments.begin(), PERVOLT_PROGRAM);
    pty_terminal::Session s = Start(UnderStrace(strace, log, arguments), directory.Path());
    if (!s.WaitExit(kPatience)) {
        std::printf("\n%s: did not end\n", title.c_str());
        return;
    }
    Report(title, ParseTrace(ReadWholeFile(log)), {}, row);
}

}  // namespace

int main() {
    std::printf("terminal output in a pseudo-terminal (TERM=xterm-256color); writes counted by strace\n");
    std::printf("bound: the least bytes that draw the same screens; modes: autowrap, cursor shown, pen given back, bell\n");
    std::printf("ratio: bytes / bound; drawing: (bytes - modes) / bound; targets: <= 1.3x, one write per wait\n");
    std::string strace = FindStrace();
    if (strace.empty()) {
        std::printf("strace not found (apt-get install strace): nothing measured\n");
        return 0;
    }
    TraceInstaller(strace, false);
    TraceConverter(strace, std::string("pervolt ") + bench::kAnsiNewsFileName + " (renamed)",
                   {bench::kAnsiNewsFileName}, {"converter run that renames", true, "within 1.3x"});
    TraceConverter(strace, "pervolt with no argument (refused, with a tone)", {});
    TraceInstaller(strace, true);
    TraceTitleScreens(strace);
    std::printf("%s", summary.c_str());
}

// What the programs send to the terminal: bytes and write calls of a whole installer
// run typed key by key, and of two converter runs, in a real pseudo-terminal, against
// the least bytes that draw the same sequence of screens. Figures are printed;
// nothing is asserted. Targets: within 1.3x of that bound, one write per wait.
//
// Each program runs under strace, which logs every write(2) with its bytes and every
// wait: a key read (poll on standard input), a pause (clock_nanosleep) and the end
// (exit_group). The writes, replayed into libvterm, give the screen at each wait.
#include <unistd.h>
#include <vterm.h>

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

#include "child_process.h"
#include "console/cp437.h"
#include "installer_runs.h"
#include "pty_terminal.h"

namespace {

using namespace std::chrono_literals;
constexpr int kColumns = 80, kRows = 25;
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
                                       "-e", "trace=/^(write|poll|ppoll|clock_nanosleep|exit_group)$",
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
    if ((name == "poll" || name == "ppoll") && call.find("{fd=0,") != std::string_view::npos) {
        event.wait = Wait::KeyRead;
    } else if (name == "clock_nanosleep") {
        event.wait = Wait::Pause;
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

// --- The screens --------------------------------------------------------------------

struct ShownCell {
    std::string text = " ";
    int fg = -1, bg = -1;  // palette index; -1 the terminal's default; 0x1000000 | rgb direct
    bool blink = false;
    bool Blank() const { return text == " "; }
};

// Looks the same: a blank shows only its background.
bool Same(const ShownCell& a, const ShownCell& b) {
    return a.text == b.text && a.bg == b.bg && (a.Blank() || (a.fg == b.fg && a.blink == b.blink));
}

struct Screen {
    std::vector<ShownCell> cells = std::vector<ShownCell>(kColumns * kRows);
    int cursorX = 0, cursorY = 0;
};

// A terminal emulator we did not write, fed the bytes the program wrote.
class Emulator {
public:
    Emulator() : vt_(vterm_new(kRows, kColumns)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;
    ~Emulator() { vterm_free(vt_); }

    void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    Screen Snapshot() const {
        Screen shown;
        for (int y = 0; y < kRows; ++y) {
            for (int x = 0; x < kColumns; ++x) {
                VTermScreenCell cell{};
                vterm_screen_get_cell(screen_, VTermPos{y, x}, &cell);
                ShownCell& out = shown.cells[static_cast<std::size_t>(y * kColumns + x)];
                out.text.clear();
                for (std::uint32_t c : cell.chars) {
                    if (c == 0) break;
                    console::AppendUtf8(out.text, c);
                }
                if (out.text.empty() || out.text == "\u00A0") out.text.assign(1, ' ');
                out.fg = Color(cell.fg, true);
                out.bg = Color(cell.bg, false);
                out.blink = cell.attrs.blink != 0;
            }
        }
        VTermPos cursor{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
        shown.cursorX = cursor.col;
        shown.cursorY = cursor.row;
        return shown;
    }

private:
    static int Color(const VTermColor& color, bool foreground) {
        if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
        if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
        return 0x1000000 | color.rgb.red << 16 | color.rgb.green << 8 | color.rgb.blue;
    }

    VTerm* vt_;
    VTermScreen* screen_;
};

// --- The least bytes that draw a screen over another --------------------------------
// Each changed cell costs its glyph's UTF-8 bytes; a change of colors one SGR with
// only the parameters that change; a jump the shortest cursor sequence (CUP, CHA,
// CUF, CUB) or rewriting the cells in between where they already show the pen's
// colors. Or: an erase of the whole screen in one background, then the same for
// whatever is not that blank. The cheaper of the two.

std::size_t Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

struct Drawer {
    int fg = -1, bg = -1;
    bool blink = false;
    int x = 0, y = 0;  // the terminal's cursor; x == kColumns once past the last column
};

std::size_t ColorParameter(int color, bool foreground) {
    if (color < 8) return 2;                                // 39 49, 30-37 40-47
    if (color < 16) return foreground ? 2 : 3;              // 90-97, 100-107
    if (color < 256) return 5 + Digits(color);              // 38;5;N
    return 7 + Digits(color >> 16 & 0xFF) + Digits(color >> 8 & 0xFF) + Digits(color & 0xFF);  // 38;2;R;G;B
}

// The SGR that gives `d` the colors `cell` shows, and gives them to `d`.
std::size_t Sgr(Drawer& d, const ShownCell& cell) {
    std::size_t parameters = 0, count = 0;
    auto change = [&](std::size_t length) {
        parameters += length;
        ++count;
    };
    if (!cell.Blank() && cell.fg != d.fg) change(ColorParameter(cell.fg, true));
    if (cell.bg != d.bg) change(ColorParameter(cell.bg, false));
    if (!cell.Blank() && cell.blink != d.blink) change(cell.blink ? 1 : 2);
    if (!cell.Blank()) {
        d.fg = cell.fg;
        d.blink = cell.blink;
    }
    d.bg = cell.bg;
    return count == 0 ? 0 : 3 + parameters + count - 1;
}

bool InPen(const Drawer& d, const ShownCell& cell) {
    return cell.bg == d.bg && (cell.Blank() || (cell.fg == d.fg && cell.blink == d.blink));
}

std::size_t Jump(Drawer& d, int x, int y, const Screen& shown) {
    if (d.x == x && d.y == y) return 0;
    std::size_t best = 3 + (x > 0 || y > 0 ? Digits(y + 1) : 0) + (x > 0 ? 1 + Digits(x + 1) : 0);  // CUP
    if (d.y == y && d.x < kColumns) {
        best = std::min(best, 3 + (x > 0 ? Digits(x + 1) : 0));  // CHA
        int gap = std::abs(x - d.x);
        best = std::min(best, 3 + (gap > 1 ? Digits(gap) : 0));  // CUF, CUB
        if (x > d.x) {
            std::size_t rewrite = 0;
            for (int col = d.x; col < x && rewrite < best; ++col) {
                const ShownCell& cell = shown.cells[static_cast<std::size_t>(y * kColumns + col)];
                rewrite = InPen(d, cell) ? rewrite + cell.text.size() : best;
            }
            best = std::min(best, rewrite);
        }
    }
    d.x = x;
    d.y = y;
    return best;
}

std::size_t DrawChanges(Drawer& d, const Screen& from, const Screen& to) {
    std::size_t bytes = 0;
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kColumns; ++x) {
            const ShownCell& cell = to.cells[static_cast<std::size_t>(y * kColumns + x)];
            if (Same(from.cells[static_cast<std::size_t>(y * kColumns + x)], cell)) continue;
            bytes += Jump(d, x, y, to) + Sgr(d, cell) + cell.text.size();
            ++d.x;
        }
    }
    return bytes + Jump(d, to.cursorX, to.cursorY, to);
}

std::size_t EraseAndDraw(Drawer& d, const Screen& to) {
    std::map<int, int> blanks;
    for (const ShownCell& cell : to.cells)
        if (cell.Blank()) ++blanks[cell.bg];
    ShownCell blank;
    blank.bg = blanks.empty() ? -1 : std::max_element(blanks.begin(), blanks.end(), [](auto& a, auto& b) {
                                          return a.second < b.second;
                                      })->first;
    Screen erased;
    erased.cells.assign(erased.cells.size(), blank);
    return Sgr(d, blank) + 4 /* ESC [ 2 J */ + DrawChanges(d, erased, to);
}

std::size_t LeastBytes(Drawer& d, const Screen& from, const Screen& to) {
    Drawer changing = d, erasing = d;
    std::size_t changes = DrawChanges(changing, from, to);
    std::size_t erase = EraseAndDraw(erasing, to);
    d = changes <= erase ? changing : erasing;
    return std::min(changes, erase);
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

std::vector<Step> StepsOf(const std::vector<TraceEvent>& events) {
    std::vector<Step> steps;
    Emulator emulator;
    Screen before = emulator.Snapshot();
    Drawer drawer;
    Step current{Wait::End};
    for (const TraceEvent& event : events) {
        if (!event.isWait) {
            emulator.Feed(event.bytes);
            ++current.writes;
            current.bytes += event.bytes.size();
            current.modes += ModeBytes(event.bytes);
            continue;
        }
        Screen now = emulator.Snapshot();
        current.wait = event.wait;
        current.bound = LeastBytes(drawer, before, now);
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

// The first wait alone (the first screen), then each run of waits of one kind.
void Report(const std::string& title, const std::vector<TraceEvent>& events) {
    std::vector<Step> steps = StepsOf(events);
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
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --- The runs -------------------------------------------------------------------------

pty_terminal::Session Start(std::vector<std::string> argv, const std::string& cwd) {
    pty_terminal::Options options;
    options.argv = std::move(argv);
    options.cwd = cwd;
    // 16 colors, the same on every machine. A leak check cannot run under strace.
    options.env = {"COLORTERM", "ASAN_OPTIONS=detect_leaks=0"};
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

void TraceInstaller(const std::string& strace) {
    bench::ScratchDirectory directory, traces;
    std::string log = traces.Path() + "/install.trace";
    pty_terminal::Session s = Start(UnderStrace(strace, log, {INSTALL_PROGRAM}), directory.Path());
    if (!TypeInstallerRun(s)) {
        std::printf("\ninstaller: the typed run did not finish; the screen:\n%s", s.ScreenText().c_str());
        return;
    }
    Report("installer, 6 answers typed key by key (23 keys)", ParseTrace(ReadWholeFile(log)));
}

void TraceConverter(const std::string& strace, const std::string& title, std::vector<std::string> arguments) {
    bench::ScratchDirectory directory, traces;
    std::ofstream(directory.Path() + "/NEWS.ANS") << "\x1b[2J\x1b[1;33mNews of the day\x1b[0m\r\n";
    std::string log = traces.Path() + "/pervolt.trace";
    arguments.insert(arguments.begin(), PERVOLT_PROGRAM);
    pty_terminal::Session s = Start(UnderStrace(strace, log, arguments), directory.Path());
    if (!s.WaitExit(kPatience)) {
        std::printf("\n%s: did not end\n", title.c_str());
        return;
    }
    Report(title, ParseTrace(ReadWholeFile(log)));
}

}  // namespace

int main() {
    std::printf("terminal output in a pseudo-terminal, 16 colors; writes counted by strace\n");
    std::printf("bound: the least bytes that draw the same screens; modes: autowrap, cursor shown, pen given back, bell\n");
    std::printf("ratio: bytes / bound; drawing: (bytes - modes) / bound; targets: <= 1.3x, one write per wait\n");
    std::string strace = FindStrace();
    if (strace.empty()) {
        std::printf("strace not found (apt-get install strace): nothing measured\n");
        return 0;
    }
    TraceInstaller(strace);
    TraceConverter(strace, "pervolt NEWS.ANS (renamed)", {"NEWS.ANS"});
    TraceConverter(strace, "pervolt with no argument (refused, with a tone)", {});
}

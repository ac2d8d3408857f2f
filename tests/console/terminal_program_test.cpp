// The console drawing in a real pseudo-terminal: the probe program's screen read
// back by libvterm must be the model the same drawing makes headless, and every
// way out must leave the terminal as it was found.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/headless.h"
#include "pc_screen.h"
#include "probe_screen.h"
#include "pty_terminal.h"
#include "run_piped.h"

namespace {

using console::ScreenModel;
using pty_terminal::Session;

const ScreenModel& ProbeModel() {
    static const ScreenModel model = [] {
        console::headless::Start();
        probe::DrawProbeScreen();
        return console::headless::Screen();
    }();
    return model;
}

using pc_screen::Colors;

// The session's terminal says what its colors are: TERM=xterm-256color unless
// changed.
Session StartProbe(std::string mode, int rows = 25, int columns = 80, Colors colors = Colors::Ansi256) {
    pty_terminal::Options options;
    options.argv = {TERMINAL_PROBE, std::move(mode)};
    options.rows = rows;
    options.columns = columns;
    if (colors == Colors::Ansi16) options.env = {"TERM=xterm"};
    if (colors == Colors::Direct) options.env = {"COLORTERM=truecolor"};
    return Session::Start(options);
}

// The first few cells where the terminal differs from the model, within what fits
// the terminal; empty when it shows the model exactly.
std::string Difference(const Session& s, Colors colors = Colors::Ansi256) {
    return pc_screen::ScreenDifference(s.Shown(), ProbeModel().cells, colors);
}

bool ShowsModel(const Session& s) { return Difference(s).empty(); }

// Whether `at` lies inside an escape sequence that began before it.
bool InsideEscapeSequence(std::string_view bytes, std::size_t at) {
    std::size_t start = bytes.rfind('\x1b', at);
    if (start == std::string_view::npos) return false;
    std::size_t end = start + 1;
    if (end < at && bytes[end] == '[') {
        ++end;
        while (end < at && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
    }
    return end >= at;
}

// The last of the `kinds` sequences in the output, e.g. the last SGR.
std::string LastOf(const std::string& output, std::string_view prefix, std::string_view finals) {
    std::string last;
    for (std::size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1)) {
        std::size_t end = output.find_first_of(finals, at + prefix.size());
        if (end != std::string::npos) last = output.substr(at, end + 1 - at);
    }
    return last;
}

class ProbeColors : public testing::TestWithParam<Colors> {};

TEST_P(ProbeColors, ShowsEveryCellOfTheModelThenRingsTheBell) {
    const Colors colors = GetParam();
    Session s = StartProbe("hold", 25, 80, colors);
    ASSERT_TRUE(s.WaitUntil([&](const Session& t) { return Difference(t, colors).empty() && t.BellCount() == 1; }))
        << Difference(s, colors) << "\nbells: " << s.BellCount() << "\n" << s.ScreenText();
    const ScreenModel& model = ProbeModel();
    EXPECT_EQ(s.CursorColumn(), model.CursorColumn());
    EXPECT_EQ(s.CursorRow(), model.CursorRow());
    EXPECT_TRUE(s.CursorVisible());

    // The bell comes after the drawing and outside any escape sequence.
    const std::string& output = s.Output();
    std::size_t bell = output.find('\a');
    EXPECT_GT(bell, output.find(probe::kPrompt.substr(0, 6)));
    EXPECT_FALSE(InsideEscapeSequence(output, bell));
    s.Signal(SIGTERM);
    EXPECT_EQ(s.WaitExit(), 128 + SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Palettes, ProbeColors, testing::Values(Colors::Ansi16, Colors::Ansi256, Colors::Direct),
                         [](const auto& info) {
                             return info.param == Colors::Ansi16    ? "Ansi16"
                                    : info.param == Colors::Ansi256 ? "Brown256"
                                                                    : "TrueColor";
                         });

TEST(ProbeInTerminal, An80x24TerminalShowsRows1To24AndNeverScrolls) {
    Session s = StartProbe("hold", 24, 80);
    ASSERT_TRUE(s.WaitUntil([](const Session& t) { return ShowsModel(t) && t.BellCount() == 1; }))
        << Difference(s) << "\n" << s.ScreenText();
    s.Settle();
    EXPECT_EQ(Difference(s), "");
    EXPECT_EQ(s.Output().find('\n'), std::string::npos) << "a line feed can scroll the terminal";
}

TEST(ProbeInTerminal, RepaintsWholeAfterTheTerminalShrinksAndGrows) {
    Session s = StartProbe("hold");
    ASSERT_TRUE(s.WaitUntil(ShowsModel)) << Difference(s);
    s.Resize(12, 50);
    ASSERT_TRUE(s.WaitUntil(ShowsModel)) << Difference(s) << "\n" << s.ScreenText();
    s.Resize(30, 100);
    ASSERT_TRUE(s.WaitUntil(ShowsModel)) << Difference(s) << "\n" << s.ScreenText();
    for (int y = 1; y <= 30; ++y) {
        for (int x = y <= 25 ? 81 : 1; x <= 100; ++x) ASSERT_EQ(s.Cell(x, y).text, "") << x << "," << y;
    }
}

struct WayOut {
    const char* mode;
    int signal;  // sent once the screen is shown, 0 for none
    int status;
};

TEST(ProbeInTerminal, EveryWayOutLeavesTheScreenAndGivesTheTerminalBack) {
    for (WayOut way : {WayOut{"end", 0, 0}, WayOut{"hold", SIGTERM, 128 + SIGTERM},
                       WayOut{"hold", SIGHUP, 128 + SIGHUP}, WayOut{"hold", SIGQUIT, 128 + SIGQUIT},
                       WayOut{"crash", 0, 128 + SIGABRT}}) {
        SCOPED_TRACE(testing::Message() << way.mode << " " << way.signal);
        Session s = StartProbe(way.mode);
        if (way.signal != 0) {
            ASSERT_TRUE(s.WaitUntil([](const Session& t) { return ShowsModel(t) && t.BellCount() == 1; }));
            // The probe reads no keys, so it leaves the line settings alone while it
            // runs: a Ctrl-C typed meanwhile is still the terminal's interrupt.
            EXPECT_EQ(s.TerminalSettings(), s.InitialTerminalSettings());
            s.Signal(way.signal);
        }
        ASSERT_EQ(s.WaitExit(), way.status);

        // What it changed, it gives back: the screen stays, the cursor shows, the
        // colors are the terminal's own and autowrap is on again.
        EXPECT_EQ(Difference(s), "") << "the screen stands when the program has ended";
        EXPECT_TRUE(s.CursorVisible());
        EXPECT_EQ(LastOf(s.Output(), "\x1b[", "m"), "\x1b[0m");
        EXPECT_EQ(LastOf(s.Output(), "\x1b[?7", "hl"), "\x1b[?7h");
        if (std::string_view(way.mode) != "crash") {
            // Row 24 holds the last line of text; row 25 is blank on black.
            EXPECT_EQ(s.CursorRow(), 25);
            EXPECT_EQ(s.CursorColumn(), 1);
        }
    }
}

TEST(ProbeInTerminal, KeepsRunningWhenItsTerminalGoesAway) {
    Session s = StartProbe("outlive");
    ASSERT_TRUE(s.WaitUntil(ShowsModel)) << Difference(s);
    s.CloseTerminal();
    s.Signal(SIGUSR1);
    EXPECT_EQ(s.WaitExit(), 0);
}

TEST(ProbeInPipe, WritesItsTextsAsLinesWithoutEscapeSequences) {
    // Standard output into a pipe, standard input from /dev/null; standard error
    // stays the test's.
    test_support::PipedRunOptions options;
    options.errorOnPipe = false;
    const test_support::PipedRun run = test_support::RunPiped({TERMINAL_PROBE, "end"}, options);
    const std::string& text = run.output;
    ASSERT_EQ(run.status, 0) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\a'), std::string::npos);
    std::string lines = "\n" + text;
    for (std::string_view line : probe::kProbeLines) {
        const std::string shown = pc_screen::GlyphsUtf8(line);
        EXPECT_NE(lines.find("\n" + shown + "\n"), std::string::npos) << shown << "\nin:\n" << text;
    }
    EXPECT_TRUE(text.ends_with("\n"));
}

}  // namespace

// The real installer in an 80 x 25 pseudo-terminal, read back through a terminal
// emulator: the title screen as it stands when the first question is asked, at
// terminals of each kind the environment tells of, and inside GNU screen.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "installer_runs.h"
#include "pc_screen.h"
#include "pty_terminal.h"
#include "shell_command.h"
#include "temporary_directory.h"
#include "title_screen_layout.h"

namespace {

using installer_runs::kAnswerColumn;
using installer_runs::kFirstPromptRow;
using pc_screen::Colors;
using pty_terminal::Session;

// The title screen, the first label and the cursor after it, exactly; "" when so.
std::string FirstPromptDifference(const Session& terminal, Colors colors) {
    screen_test::Cells want = screen_test::TitleScreen();
    screen_test::Text(want, installer_runs::kLabelColumn, kFirstPromptRow, installer_runs::kPromptLabels[0], 0x03);
    std::string difference = pc_screen::ScreenDifference(terminal.Shown(), want, colors);
    if (terminal.CursorColumn() != kAnswerColumn || terminal.CursorRow() != kFirstPromptRow) {
        difference += "  cursor at " + std::to_string(terminal.CursorColumn()) + "," +
                      std::to_string(terminal.CursorRow()) + "\n";
    }
    return difference;
}

bool AtFirstPrompt(const Session& t) { return installer_runs::AtPrompt(t, 0); }

struct Terminal {
    const char* what;
    std::vector<std::string> env;
    Colors colors;
    pty_terminal::Quirks quirks{};
};

TEST(TitleScreenInTerminal, StandsCompleteWhenTheFirstQuestionIsAsked) {
    constexpr pty_terminal::Quirks kNoBackgroundErase{.wrapsAtOnce = true, .erasesInOwnColors = true};
    const Terminal terminals[] = {
        {"xterm-256color", {}, Colors::Ansi256},
        {"xterm", {"TERM=xterm"}, Colors::Ansi16},
        {"24-bit color", {"COLORTERM=truecolor"}, Colors::Direct},
        // One that erases in its own colors, and wraps as soon as the last column is
        // written: told so by the setting, or by GNU screen's terminal type.
        {"no erase in the background, as set", {"ORVANE_BCE=no"}, Colors::Ansi256, kNoBackgroundErase},
        {"no erase in the background, GNU screen's type", {"TERM=screen", "TMUX"}, Colors::Ansi16, kNoBackgroundErase},
    };
    for (const Terminal& kind : terminals) {
        SCOPED_TRACE(kind.what);
        const test_support::TemporaryDirectory directory;
        // The session's end kills and reaps the installer, which still waits for input.
        pty_terminal::Options options;
        options.argv = {INSTALL_PROGRAM};
        options.cwd = directory.Path().string();
        options.env = kind.env;
        options.quirks = kind.quirks;
        Session terminal = Session::Start(options);
        ASSERT_TRUE(terminal.WaitUntil(AtFirstPrompt)) << terminal.ScreenText();
        terminal.Settle();
        EXPECT_EQ(FirstPromptDifference(terminal, kind.colors), "") << terminal.ScreenText();
    }
}

// GNU screen with its default of no erase in the background (defbce off) between
// the installer and the terminal: the blanks are black, not the terminal's own
// background, as screen passes them on. The installer is told only by the TERM that
// screen gives its window (screen.xterm-256color, after the terminal's).
TEST(TitleScreenInTerminal, StandsInItsOwnBlackInsideGnuScreen) {
    const test_support::CommandResult found = test_support::RunCommand("command -v screen");
    if (found.status != 0) GTEST_SKIP() << "GNU screen is not installed (scripts/run-tests installs it)";
    const std::string screen = found.output.substr(0, found.output.find('\n'));
    const test_support::TemporaryDirectory directory, sockets;  // mkdtemp: mode 0700, as screen wants
    const std::string rc = (directory.Path() / "screenrc").string();
    test_support::WriteFile(rc, "startup_message off\ndeflogin off\ndefbce off\n");
    const std::vector<std::string> env = {"SCREENDIR=" + sockets.Path().string(), "SYSSCREENRC=/dev/null",
                                          "HOME=" + directory.Path().string(), "TMUX", "STY"};
    pty_terminal::Options options;
    options.argv = {screen, "-c", rc, INSTALL_PROGRAM};
    options.cwd = directory.Path().string();
    options.env = env;
    Session terminal = Session::Start(options);
    const bool prompted = terminal.WaitUntil(AtFirstPrompt, std::chrono::seconds(30));
    terminal.Settle();
    EXPECT_TRUE(prompted) << terminal.ScreenText();
    EXPECT_EQ(FirstPromptDifference(terminal, Colors::Ansi256), "") << terminal.ScreenText();
    // Ctrl-C ends the installer, and with its window screen, whose server runs in a
    // session of its own that the harness's end would not reach.
    terminal.Send("\x03");
    EXPECT_EQ(terminal.WaitExit(std::chrono::seconds(30)), std::optional<int>(0)) << terminal.ScreenText();
}

}  // namespace

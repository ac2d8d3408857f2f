// Job control under a real interactive shell: the installer stopped at a prompt
// gives the shell its terminal back (line modes, autowrap, colors, cursor), and
// once continued with `fg` takes it again, repaints the whole screen and reads its
// answers to the end.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "installer_runs.h"
#include "process_state.h"
#include "pty_terminal.h"
#include "temporary_directory.h"

namespace {

using namespace std::chrono_literals;
using installer_runs::AtPrompt;
using installer_runs::kExampleFile;
using pty_terminal::Session;
using test_support::ReadFile;
using test_support::TemporaryDirectory;

constexpr auto kPatience = 30s;  // a loaded machine may be slow to draw

struct Case {
    const char* what;
    int signal;
    bool terminalGivenBack;  // SIGSTOP cannot be caught: the terminal stays the program's
};

const Case kCases[] = {
    {"kill -TSTP", SIGTSTP, true},
    {"kill -STOP", SIGSTOP, false},
};

bool WaitForState(pid_t pid, char state) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (test_support::ProcessState(pid) != state) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Whether some row shows `text` from its first column.
bool RowStartsWith(const Session& s, const std::string& text) {
    for (int row = 1; row <= s.Rows(); ++row)
        if (s.RowText(row).rfind(text, 0) == 0) return true;
    return false;
}

// An interactive shell, with job control, in `directory`.
Session StartShell(const TemporaryDirectory& directory) {
    pty_terminal::Options options;
    options.argv = {"/bin/sh", "-i"};
    options.cwd = directory.Path().string();
    options.env = {"PS1=$ ", "ENV"};
    return Session::Start(options);
}

TEST(JobControl, StoppedTheShellHasItsTerminalAndContinuedTheInstallerHasItsScreen) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        Session s = StartShell(directory);
        ASSERT_TRUE(s.WaitForText("$ ", kPatience)) << s.ScreenText();
        s.Send(std::string("'") + INSTALL_PROGRAM + "'\n");
        ASSERT_TRUE(s.WaitUntil([](const Session& t) { return AtPrompt(t, 0); }, kPatience)) << s.ScreenText();
        // One line answered, so that Ctrl-D has a character to recall afterwards.
        s.Send("1\r");
        ASSERT_TRUE(s.WaitUntil([](const Session& t) { return AtPrompt(t, 1); }, kPatience)) << s.ScreenText();
        const std::string screen = s.ScreenText();
        std::optional<pid_t> program = test_support::ChildOf(s.Pid());
        ASSERT_TRUE(program.has_value()) << "the installer is not running";

        ASSERT_EQ(::kill(*program, c.signal), 0);
        ASSERT_TRUE(WaitForState(*program, 'T')) << "the installer did not stop";
        ASSERT_TRUE(s.WaitForText("Stopped", kPatience)) << s.ScreenText();
        if (c.terminalGivenBack) {
            EXPECT_EQ(s.TerminalSettings(), s.InitialTerminalSettings());
            EXPECT_TRUE(s.CursorVisible());
            // The shell's output wraps at the terminal's edge, in the terminal's own colors.
            s.Send("printf '%0100d\\n' 7\n");
            ASSERT_TRUE(s.WaitUntil([](const Session& t) { return RowStartsWith(t, std::string(19, '0') + "7 "); },
                                    kPatience))
                << s.ScreenText();
            EXPECT_TRUE(RowStartsWith(s, std::string(80, '0'))) << s.ScreenText();
            const pty_terminal::CellView shellText = s.Cell(1, s.CursorRow() - 1);
            EXPECT_TRUE(shellText.fg_default && shellText.bg_default) << s.ScreenText();
        }

        s.Send("fg\n");
        ASSERT_TRUE(WaitForState(*program, 'S')) << "the installer did not continue";
        // Repainted whole: nothing of the shell's is left on the screen.
        ASSERT_TRUE(s.WaitUntil([&](const Session& t) { return t.ScreenText() == screen && AtPrompt(t, 1); },
                                kPatience))
            << s.ScreenText();
        EXPECT_NE(s.TerminalSettings(), s.InitialTerminalSettings());
        EXPECT_EQ(s.TerminalSettings().c_lflag & (ECHO | ICANON | ISIG), 0u);
        // Ctrl-D recalls the "1" of the line before; Backspace takes it away again.
        s.Send("\x04");
        ASSERT_TRUE(s.WaitUntil([](const Session& t) { return installer_runs::Cells(t, 44, 7, 2) == "1 "; },
                                kPatience))
            << s.ScreenText();
        s.Send("\x7f" "e\rB\r7\r0;1;31\rExample\r");
        ASSERT_TRUE(s.WaitForText("Installation Complete...", kPatience)) << s.ScreenText();
        s.Send("exit\n");
        ASSERT_EQ(s.WaitExit(kPatience), 0) << s.ScreenText();
        EXPECT_EQ(ReadFile(directory.Path() / "TALVN.CFG"), kExampleFile);
    }
}

// Stopped, then ended as the shell ends a stopped job (`kill %1` sends SIGTERM,
// then SIGCONT), also after a `bg` that continued it in the background: there,
// taking the terminal back would stop the installer on SIGTTOU for good, so it
// stops itself again instead. It ends, writes nothing, and the shell keeps its
// terminal as it was.
TEST(JobControl, AStoppedInstallerEndsOnSigtermWithSigcont) {
    for (const bool bg : {false, true}) {
        SCOPED_TRACE(bg ? "bg, then kill" : "kill");
        TemporaryDirectory directory;
        Session s = StartShell(directory);
        ASSERT_TRUE(s.WaitForText("$ ", kPatience)) << s.ScreenText();
        s.Send(std::string("'") + INSTALL_PROGRAM + "'\n");
        ASSERT_TRUE(s.WaitUntil([](const Session& t) { return AtPrompt(t, 0); }, kPatience)) << s.ScreenText();
        std::optional<pid_t> program = test_support::ChildOf(s.Pid());
        ASSERT_TRUE(program.has_value()) << "the installer is not running";
        ASSERT_EQ(::kill(*program, SIGTSTP), 0);
        ASSERT_TRUE(WaitForState(*program, 'T')) << "the installer did not stop";
        ASSERT_TRUE(s.WaitForText("Stopped", kPatience)) << s.ScreenText();
        if (bg) {
            s.Send("bg\n");
            // Continued, then stopped again by itself.
            std::this_thread::sleep_for(300ms);
            ASSERT_TRUE(WaitForState(*program, 'T')) << "the installer did not stop again";
        }

        ASSERT_EQ(::kill(*program, SIGTERM), 0);
        ASSERT_EQ(::kill(*program, SIGCONT), 0);
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        char state = test_support::ProcessState(*program);
        while (state != 0 && state != 'Z' && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
            state = test_support::ProcessState(*program);
        }
        EXPECT_TRUE(state == 0 || state == 'Z') << "the installer is still there, state " << state;
        EXPECT_EQ(s.TerminalSettings(), s.InitialTerminalSettings());
        EXPECT_FALSE(std::filesystem::exists(directory.Path() / "TALVN.CFG"));
        if (state != 0 && state != 'Z') ::kill(*program, SIGKILL);
        // A shell that has not yet seen the job end refuses the first exit.
        s.Send("exit\n");
        if (!s.WaitExit(2s).has_value()) s.Send("exit\n");
        EXPECT_TRUE(s.WaitExit(kPatience).has_value()) << s.ScreenText();
    }
}

}  // namespace

// Every way a real program can end gives its terminal back: the line settings as
// they were, the cursor shown, and text written after the program in the
// terminal's own colors. Each program runs under a shell that writes "X" once it
// has ended, so the colors the terminal is left in show on a real cell.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "installer_runs.h"
#include "news_file_name.h"
#include "process_state.h"
#include "pty_terminal.h"
#include "temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using installer_runs::kExampleFile;
using installer_runs::kExampleKeys;
using pty_terminal::Session;
using test_support::kNewsFileName;
using test_support::ReadFile;
using test_support::TemporaryDirectory;
using test_support::WriteFile;

constexpr auto kPatience = 30s;  // a loaded machine may be slow to draw

// Runs `program` with `arguments` after the shell commands `before`, then writes "X"
// and ends with the program's status. The traps keep the shell alive through the
// signals sent to the program (a trapped signal is back at its default in the
// program itself).
Session StartUnderShell(const fs::path& directory, const std::string& program,
                        const std::vector<std::string>& arguments, const std::string& before,
                        const std::string& redirection) {
    pty_terminal::Options options;
    options.argv = {"/bin/sh", "-c",
                    "trap : INT TERM HUP QUIT; " + before + " \"$0\" \"$@\" " + redirection +
                        "; status=$?; printf X; exit $status",
                    program};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.cwd = directory.string();
    return Session::Start(options);
}

bool WaitForFirstPrompt(Session& s) {
    return s.WaitUntil([](const Session& t) { return installer_runs::AtPrompt(t, 0); }, kPatience);
}

// Where nothing is drawn, the input turning raw shows the program has started.
bool WaitForRawInput(Session& s) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (s.TerminalSettings() == s.InitialTerminalSettings()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

enum class Program { Installer, Converter };
enum class Act { Answer, AnswerBlind, Key, Signal, Hangup, None };

struct WayOut {
    std::string what;
    Program program;
    Act act;
    int signal = 0;       // for Act::Signal
    int status = 0;       // the program's exit status, or 128 + signal number
    bool refusedByDirectory = false;  // a directory named "TALVN.CFG" stands in the way
    const char* redirection = "";
    std::string before = {};  // shell commands run before the program, or its environment
    const char* report = "";  // the start of the run-time error report the screen shows
};

// At a prompt, every signal whose default action ends a process: those that only a
// kill sends end the program at its wait, by the same signal; SIGSYS and SIGTRAP,
// which a failing instruction raises, as a crash does.
std::vector<WayOut> FatalSignalsAtAPrompt() {
    std::vector<WayOut> ways;
    std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                SIGPROF, SIGXCPU, SIGIO, SIGSYS, SIGTRAP};
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    signals.push_back(SIGRTMIN);
    signals.push_back(SIGRTMAX);
    for (int sig : signals) {
        ways.push_back({std::string(sigabbrev_np(sig) != nullptr ? sigabbrev_np(sig) : "RT") + " (" +
                            std::to_string(sig) + ") at a prompt",
                        Program::Installer, Act::Signal, sig, sig == SIGINT ? 255 : 128 + sig});
    }
    return ways;
}

// The converter's rename comes before any wait: a signal that ends a process, sent
// while the rename is made, ends it by that signal once the rename is done and the
// terminal given back (a real-time one, whose handler only a wait installs, too).
std::vector<WayOut> SignalsBeforeAnyWait() {
    std::vector<WayOut> ways;
    for (int sig : {SIGTERM, SIGRTMIN, SIGRTMAX}) {
        ways.push_back({"signal " + std::to_string(sig) + " during the converter's rename", Program::Converter,
                        Act::None, 0, 128 + sig, false, "",
                        std::string("LD_PRELOAD=") + SIGNAL_AT_RENAME_PRELOAD +
                            " ORVANE_SIGNAL_AT_RENAME=" + std::to_string(sig)});
    }
    return ways;
}

std::vector<WayOut> WaysOut() {
    std::vector<WayOut> ways = {
        {"installer answered fully", Program::Installer, Act::Answer, 0, 0},
        {"converter renames its file", Program::Converter, Act::None, 0, 0},
        {"installer's run-time error report", Program::Installer, Act::Answer, 0, 5, true, "", "",
         "Runtime error 005 at 0001:0000."},
        // A size limit fails the write with EFBIG (SIGXFSZ is ignored): the report,
        // not a death half-way.
        {"no file may grow (ulimit -f 0)", Program::Installer, Act::Answer, 0, 101, false, "", "ulimit -f 0;",
         "Runtime error 101 at "},
        {"Ctrl-C typed at a prompt", Program::Installer, Act::Key, 0, 255},
        {"the terminal goes away at a prompt", Program::Installer, Act::Hangup},
        {"standard output closed", Program::Installer, Act::AnswerBlind, 0, 0, false, ">&-"},
    };
    for (WayOut& way : FatalSignalsAtAPrompt()) ways.push_back(way);
    for (WayOut& way : SignalsBeforeAnyWait()) ways.push_back(way);
    return ways;
}

// The names in `directory` that belong to the settings file: itself, and any
// temporary file of its.
std::set<std::string> SettingsNames(const fs::path& directory) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (name.find("TALVN") != std::string::npos) names.insert(name);
    }
    return names;
}

TEST(TerminalRestore, EveryWayOutGivesTheTerminalBack) {
    for (const WayOut& way : WaysOut()) {
        SCOPED_TRACE(way.what);
        TemporaryDirectory directory;
        if (way.refusedByDirectory) {
            fs::create_directory(directory.Path() / "TALVN.CFG");
        } else {
            WriteFile(directory.Path() / "TALVN.CFG", "old settings\r\n");
        }
        WriteFile(directory.Path() / "news.ans", "\x1b[1;33mnews\x1b[0m\r\n");
        Session s = way.program == Program::Installer
                        ? StartUnderShell(directory.Path(), INSTALL_PROGRAM, {}, way.before, way.redirection)
                        : StartUnderShell(directory.Path(), PERVOLT_PROGRAM, {"news.ans"}, way.before,
                                          way.redirection);

        if (way.act == Act::AnswerBlind) {
            ASSERT_TRUE(WaitForRawInput(s)) << "the input never turned raw";
            s.Send(kExampleKeys);
        } else if (way.act != Act::None) {
            ASSERT_TRUE(WaitForFirstPrompt(s)) << s.ScreenText();
        }
        switch (way.act) {
            case Act::Answer:
                s.Send(kExampleKeys);
                break;
            case Act::Key:
                s.Send("\x03");
                break;
            case Act::Signal: {
                std::optional<pid_t> program = test_support::ChildOf(s.Pid());
                ASSERT_TRUE(program.has_value()) << "the program is not running";
                ASSERT_EQ(::kill(*program, way.signal), 0);
                break;
            }
            case Act::Hangup:
                s.CloseTerminal();
                break;
            case Act::AnswerBlind:
            case Act::None:
                break;
        }

        std::optional<int> status = s.WaitExit(kPatience);
        ASSERT_TRUE(status.has_value()) << "the program did not end\n" << s.ScreenText();
        if (way.act == Act::Hangup) {
            // Nothing is left to look at; ending, and not by a crash, is what counts.
            EXPECT_TRUE(*status == 128 + SIGHUP || *status < 128) << *status;
            continue;
        }
        EXPECT_EQ(*status, way.status) << s.ScreenText();
        // The converter reads no keys and never touches the line settings; what it
        // gives back is what it draws with, checked below.
        if (way.program == Program::Installer) {
            EXPECT_EQ(s.TerminalSettings(), s.InitialTerminalSettings());
        }
        EXPECT_TRUE(s.CursorVisible());
        ASSERT_GT(s.CursorColumn(), 1) << s.ScreenText();
        const pty_terminal::CellView after = s.Cell(s.CursorColumn() - 1, s.CursorRow());
        EXPECT_EQ(after.text, "X") << s.ScreenText();
        EXPECT_TRUE(after.fg_default && after.bg_default) << "fg " << after.fg << ", bg " << after.bg;
        EXPECT_FALSE(after.bold || after.blink || after.reverse);

        if (way.program == Program::Installer && way.status == 0) {
            EXPECT_EQ(ReadFile(directory.Path() / "TALVN.CFG"), kExampleFile);
        }
        if (way.program == Program::Converter) {
            EXPECT_TRUE(fs::exists(directory.Path() / kNewsFileName)) << s.ScreenText();
        }
        if (*way.report != '\0') {
            EXPECT_NE(s.ScreenText().find(way.report), std::string::npos) << s.ScreenText();
        }
        if (way.program == Program::Installer && way.status != 0 && !way.refusedByDirectory) {
            // Nothing written, and no temporary file left behind.
            EXPECT_EQ(ReadFile(directory.Path() / "TALVN.CFG"), "old settings\r\n");
            EXPECT_EQ(SettingsNames(directory.Path()), std::set<std::string>{"TALVN.CFG"});
        }
        if (way.status == 255) {
            EXPECT_NE(s.ScreenText().find("^C"), std::string::npos) << s.ScreenText();
        }
    }
}

}  // namespace

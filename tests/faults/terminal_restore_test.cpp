// Every way a real program can end gives its terminal back: the line settings as
// they were, the cursor shown, and text written after the program in the
// terminal's own colors. Each program runs under a shell that writes "X" once it
// has ended, so the colors the terminal is left in show on a real cell.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "installer_runs.h"
#include "news_file_name.h"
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

// Runs `program` with `arguments`, then writes "X" and ends with the program's
// status. The traps keep the shell alive through the signals sent to the program
// (a trapped signal is back at its default in the program itself).
Session StartUnderShell(const fs::path& directory, const std::string& program,
                        const std::vector<std::string>& arguments, const std::string& redirection) {
    pty_terminal::Options options;
    options.argv = {"/bin/sh", "-c",
                    "trap : INT TERM HUP QUIT; \"$0\" \"$@\" " + redirection +
                        "; status=$?; printf X; exit $status",
                    program};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.cwd = directory.string();
    return Session::Start(options);
}

// What /proc/<pid>/stat holds, or "" for a process that has gone. Any process on
// the machine may end while /proc is scanned, and reading the file of one that
// has been reaped since it was opened fails (ESRCH).
std::string ProcessStat(const char* pid) {
    const std::string path = std::string("/proc/") + pid + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[4096];  // the kernel writes the whole line in one read
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// The program the shell started: its one child.
std::optional<pid_t> ChildOf(pid_t parent) {
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (proc == nullptr) return std::nullopt;
    std::optional<pid_t> child;
    while (dirent* entry = ::readdir(proc.get())) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        const std::string stat = ProcessStat(entry->d_name);
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        int ppid = 0;
        char state = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
            child = static_cast<pid_t>(pid);
        }
    }
    return child;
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
    const char* what;
    Program program;
    Act act;
    int signal = 0;       // for Act::Signal
    int status = 0;       // the program's exit status, or 128 + signal number
    bool refusedByDirectory = false;  // a directory named "TALVN.CFG" stands in the way
    const char* redirection = "";
};

const WayOut kWaysOut[] = {
    {"installer answered fully", Program::Installer, Act::Answer, 0, 0},
    {"converter renames its file", Program::Converter, Act::None, 0, 0},
    {"installer's run-time error report", Program::Installer, Act::Answer, 0, 5, true},
    {"Ctrl-C typed at a prompt", Program::Installer, Act::Key, 0, 255},
    {"SIGINT at a prompt", Program::Installer, Act::Signal, SIGINT, 255},
    {"SIGTERM at a prompt", Program::Installer, Act::Signal, SIGTERM, 128 + SIGTERM},
    {"SIGHUP at a prompt", Program::Installer, Act::Signal, SIGHUP, 128 + SIGHUP},
    {"SIGQUIT at a prompt", Program::Installer, Act::Signal, SIGQUIT, 128 + SIGQUIT},
    {"the terminal goes away at a prompt", Program::Installer, Act::Hangup},
    {"standard output closed", Program::Installer, Act::AnswerBlind, 0, 0, false, ">&-"},
};

TEST(TerminalRestore, EveryWayOutGivesTheTerminalBack) {
    for (const WayOut& way : kWaysOut) {
        SCOPED_TRACE(way.what);
        TemporaryDirectory directory;
        if (way.refusedByDirectory) {
            fs::create_directory(directory.Path() / "TALVN.CFG");
        } else {
            WriteFile(directory.Path() / "TALVN.CFG", "old settings\r\n");
        }
        WriteFile(directory.Path() / "news.ans", "\x1b[1;33mnews\x1b[0m\r\n");
        Session s = way.program == Program::Installer
                        ? StartUnderShell(directory.Path(), INSTALL_PROGRAM, {}, way.redirection)
                        : StartUnderShell(directory.Path(), PERVOLT_PROGRAM, {"news.ans"}, way.redirection);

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
                std::optional<pid_t> program = ChildOf(s.Pid());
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
        if (way.refusedByDirectory) {
            EXPECT_NE(s.ScreenText().find("Runtime error 005 at 0001:0000."), std::string::npos) << s.ScreenText();
        }
        if (way.status == 255) {
            EXPECT_NE(s.ScreenText().find("^C"), std::string::npos) << s.ScreenText();
        }
    }
}

}  // namespace

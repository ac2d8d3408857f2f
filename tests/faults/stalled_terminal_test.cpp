// A terminal that takes no more output (its output suspended by flow control, or a
// pty nobody reads) holds a program in its write; a signal that ends the program
// still ends it, at once, with the terminal's line modes given back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "installer_runs.h"
#include "process_state.h"
#include "pty_terminal.h"
#include "temporary_directory.h"

namespace {

using namespace std::chrono_literals;
using pty_terminal::Session;
using test_support::TemporaryDirectory;
using test_support::WriteFile;

constexpr auto kPatience = 30s;  // a loaded machine may be slow to draw
constexpr auto kEndsWithin = 10s;

enum class Program { Installer, Converter };
enum class Stall { OutputSuspended, NobodyReads };

struct Case {
    const char* what;
    Program program;
    Stall stall;
    int signal;
    int status;  // 128 + signal number, or 255 for a Ctrl-Break
};

const Case kCases[] = {
    {"installer, output suspended, SIGTERM", Program::Installer, Stall::OutputSuspended, SIGTERM, 128 + SIGTERM},
    {"installer, output suspended, SIGHUP", Program::Installer, Stall::OutputSuspended, SIGHUP, 128 + SIGHUP},
    {"installer, output suspended, SIGINT", Program::Installer, Stall::OutputSuspended, SIGINT, 255},
    {"installer, nobody reads, SIGTERM", Program::Installer, Stall::NobodyReads, SIGTERM, 128 + SIGTERM},
    {"installer, nobody reads, SIGHUP", Program::Installer, Stall::NobodyReads, SIGHUP, 128 + SIGHUP},
    {"installer, nobody reads, SIGINT", Program::Installer, Stall::NobodyReads, SIGINT, 255},
    {"converter, output suspended, SIGTERM", Program::Converter, Stall::OutputSuspended, SIGTERM, 128 + SIGTERM},
    {"converter, output suspended, SIGHUP", Program::Converter, Stall::OutputSuspended, SIGHUP, 128 + SIGHUP},
    {"converter, output suspended, SIGINT", Program::Converter, Stall::OutputSuspended, SIGINT, 255},
    {"converter, nobody reads, SIGTERM", Program::Converter, Stall::NobodyReads, SIGTERM, 128 + SIGTERM},
    {"converter, nobody reads, SIGHUP", Program::Converter, Stall::NobodyReads, SIGHUP, 128 + SIGHUP},
    {"converter, nobody reads, SIGINT", Program::Converter, Stall::NobodyReads, SIGINT, 255},
};

void StallOutput(Session& s, Stall stall) {
    if (stall == Stall::OutputSuspended) s.SuspendOutput(true);
    else s.StopReading();
}

void ReleaseOutput(Session& s, Stall stall) {
    if (stall == Stall::OutputSuspended) s.SuspendOutput(false);
    else s.ResumeReading();
}

bool WaitUntilBlockedInWrite(pid_t pid, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!test_support::BlockedInWrite(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(StalledTerminal, ASignalThatEndsTheProgramEndsItWhileItsWriteIsBlocked) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        WriteFile(directory.Path() / "news.ans", "news\r\n");
        pty_terminal::Options options;
        options.cwd = directory.Path().string();
        if (c.program == Program::Installer) {
            options.argv = {INSTALL_PROGRAM};
        } else {
            // The converter draws and ends at once: the terminal stalls before it starts.
            options.argv = {"/bin/sh", "-c", "read go; exec \"$0\" \"$@\"", PERVOLT_PROGRAM, "news.ans"};
        }
        Session s = Session::Start(options);
        if (c.program == Program::Installer) {
            ASSERT_TRUE(s.WaitUntil([](const Session& t) { return installer_runs::AtPrompt(t, 0); }, kPatience))
                << s.ScreenText();
            StallOutput(s, c.stall);
            // A key's echo is the write that blocks; where the pty still had room
            // for one, the next key's.
            bool blocked = false;
            for (int key = 0; key < 20 && !blocked; ++key) {
                s.Send("1");
                blocked = WaitUntilBlockedInWrite(s.Pid(), 2s);
            }
            ASSERT_TRUE(blocked) << "the program never blocked in a write";
        } else {
            StallOutput(s, c.stall);
            s.Send("\n");
            ASSERT_TRUE(WaitUntilBlockedInWrite(s.Pid(), kPatience)) << "the program never blocked in a write";
        }

        ASSERT_EQ(::kill(s.Pid(), c.signal), 0);
        std::optional<int> status = s.WaitExit(kEndsWithin);
        ReleaseOutput(s, c.stall);
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        EXPECT_EQ(*status, c.status);
        EXPECT_EQ(s.TerminalSettings(), s.InitialTerminalSettings());
    }
}

}  // namespace

// A terminal that takes no more output (its output suspended by flow control, or a
// pty nobody reads) holds a program in its write; a signal that ends the program
// still ends it, at once, with the terminal's line modes given back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "installer_runs.h"
#include "process_state.h"
#include "pty_terminal.h"
#include "shell_command.h"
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

// The last bytes go out without waiting, yet the terminal's descriptor that the
// program shares with whoever started it (a shell reading the same terminal) never
// turns non-blocking, not even for a moment: strace sees every fcntl it makes.
TEST(StalledTerminal, TheSharedDescriptorNeverTurnsNonBlocking) {
    if (test_support::RunCommand("strace -o /dev/null true 2>&1").status != 0) {
        GTEST_SKIP() << "strace is missing or may not trace here (the test command installs it)";
    }
    TemporaryDirectory directory;
    const std::string log = (directory.Path() / "trace").string();
    pty_terminal::Options options;
    options.cwd = directory.Path().string();
    options.argv = {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-o", log,
                    "-e", "trace=fcntl,write", INSTALL_PROGRAM};
    Session s = Session::Start(options);
    ASSERT_TRUE(s.WaitUntil([](const Session& t) { return installer_runs::AtPrompt(t, 0); }, kPatience))
        << s.ScreenText();
    std::optional<pid_t> program;
    for (auto until = std::chrono::steady_clock::now() + kPatience;
         !program && std::chrono::steady_clock::now() < until;) {
        program = test_support::ChildOf(s.Pid());  // env becomes strace, whose child is the installer
        if (!program) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(program.has_value()) << "the installer under strace was not found";
    s.SuspendOutput(true);
    bool blocked = false;
    for (int key = 0; key < 20 && !blocked; ++key) {
        s.Send("1");
        blocked = WaitUntilBlockedInWrite(*program, 2s);
    }
    ASSERT_TRUE(blocked) << "the program never blocked in a write";
    ASSERT_EQ(::kill(*program, SIGTERM), 0);
    std::optional<int> status = s.WaitExit(kEndsWithin);
    s.SuspendOutput(false);
    ASSERT_TRUE(status.has_value()) << "the program did not end";

    const std::string trace = test_support::ReadFile(log);
    EXPECT_NE(trace.find("--- SIGTERM"), std::string::npos) << trace;
    std::size_t at = 0;
    while ((at = trace.find("fcntl(1, F_SETFL", at)) != std::string::npos) {
        const std::string call = trace.substr(at, trace.find('\n', at) - at);
        EXPECT_EQ(call.find("O_NONBLOCK"), std::string::npos) << call;
        ++at;
    }
}

// A FIFO named TALVN.CFG whose reader takes nothing holds the installer in its
// write of the settings; a signal that ends the program still ends it.
TEST(StalledSettingsFile, ASignalThatEndsTheProgramEndsItWhileAFifoTakesNothing) {
    const struct {
        int signal;
        int status;  // 128 + signal number, or 255 for a Ctrl-Break
    } cases[] = {{SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}, {SIGINT, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        TemporaryDirectory directory;
        const std::string fifo = (directory.Path() / "TALVN.CFG").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
        // A reader that never reads, and the pipe filled up to the last byte.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        const int filler = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        ASSERT_GE(filler, 0);
        const std::string block(4096, 'x');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        while (::write(filler, "x", 1) > 0) {
        }
        int answers[2];
        ASSERT_EQ(::pipe(answers), 0);
        const std::string keys(installer_runs::kExampleAnswers);
        ASSERT_EQ(::write(answers[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        ::close(answers[1]);

        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(answers[0], STDIN_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            if (::chdir(directory.Path().c_str()) != 0) ::_exit(126);
            ::execl(INSTALL_PROGRAM, INSTALL_PROGRAM, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(answers[0]);
        bool waiting = false;
        for (auto until = std::chrono::steady_clock::now() + kPatience;
             !waiting && std::chrono::steady_clock::now() < until;) {
            waiting = test_support::BlockedInCall(pid, SYS_ppoll) || test_support::BlockedInWrite(pid);
            if (!waiting) std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(waiting) << "the installer never waited for the FIFO";

        ASSERT_EQ(::kill(pid, c.signal), 0);
        int status = -1;
        bool ended = false;
        for (auto until = std::chrono::steady_clock::now() + kEndsWithin;
             !ended && std::chrono::steady_clock::now() < until;) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) std::this_thread::sleep_for(10ms);
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        ::close(reader);
        ::close(filler);
        ASSERT_TRUE(ended) << "the installer did not end";
        EXPECT_EQ(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status), c.status);
    }
}

}  // namespace

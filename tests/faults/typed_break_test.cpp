// A Ctrl-C typed where no prompt reads: after the sixth answer (with it, during the
// completion tone, while the installer waits for a FIFO, a lease or a lock), and a
// Ctrl-Break that comes just before the answers end. Each ends the run with "^C" and
// status 255 at the next text write, or at once where the program waits; other keys
// typed meanwhile go on to whatever reads the terminal next.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "installer_runs.h"
#include "process_state.h"
#include "pty_terminal.h"
#include "read_lease.h"
#include "shell_command.h"
#include "temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using installer_runs::kAnswersByPrompt;
using installer_runs::kExampleFile;
using pty_terminal::Session;
using test_support::ReadFile;
using test_support::ShellQuoted;
using test_support::TemporaryDirectory;
using test_support::WriteFile;

constexpr auto kPatience = 30s;  // a loaded machine may be slow to draw
constexpr char kOldFile[] = "old settings\r\n";
constexpr int kRowBelowTheAnswers = installer_runs::kFirstPromptRow + 6;

// Types the first five answers, each once its prompt shows, and waits for the sixth.
bool AnswerFive(Session& s) {
    for (int i = 0; i < 6; ++i) {
        if (!s.WaitUntil([i](const Session& t) { return installer_runs::AtPrompt(t, i); }, kPatience)) return false;
        if (i < 5) s.Send(std::string(kAnswersByPrompt[static_cast<std::size_t>(i)]) + "\r");
    }
    return true;
}

// Why keys cannot go back into a terminal here, if they cannot: a kernel that keeps
// TIOCSTI to administrators, and no administrator's power (CAP_SYS_ADMIN, bit 21).
std::optional<std::string> GivingBackUnavailable() {
    std::ifstream legacy("/proc/sys/dev/tty/legacy_tiocsti");
    int allowed = 1;
    if (!(legacy >> allowed) || allowed != 0) return std::nullopt;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("CapEff:") && (std::stoull(line.substr(7), nullptr, 16) & (1ULL << 21)) != 0) {
            return std::nullopt;
        }
    }
    return "the kernel lets only administrators put keys back into a terminal (TIOCSTI)";
}

// The installer, then a reader of what the terminal holds for the next program:
// it shows "[keys]" below the installer's screen.
Session StartWithNextReader(const fs::path& directory, const std::string& preload) {
    pty_terminal::Options options;
    options.argv = {"/bin/sh", "-c",
                    "\"$0\"; status=$?; stty -icanon -echo min 0 time 2; keys=$(dd bs=64 count=1 2>/dev/null); "
                    "printf '[%s]' \"$keys\"; exit $status",
                    INSTALL_PROGRAM};
    options.cwd = directory.string();
    if (!preload.empty()) options.env = {"LD_PRELOAD=" + preload};
    return Session::Start(options);
}

TEST(TypedBreak, CtrlCAfterTheSixthAnswerEndsTheRunAtTheCompletionLine) {
    const struct {
        std::string what;
        std::string sixthAnswer;
        std::string duringTone;  // typed once the tone sounds, held there by a shim; "": no shim
        int status;
        std::string firstRow;  // the screen's first row, trailing blanks dropped
        std::string nextReads;  // what the program after the installer reads
    } cases[] = {
        {"typed with the sixth answer", "Example\r\x03", "", 255, "^C", ""},
        {"typed while the tone sounds", "Example\r", "\x03", 255, "^C", ""},
        {"other keys typed while the tone sounds", "Example\r", "xyz", 0, "Installation Complete...", "xyz"},
        // Byte for byte what came after the last Ctrl-C, that key itself not among them.
        {"keys around Ctrl-Cs typed while the tone sounds", "Example\r", "ab\x03" "c\x03" "d\xc3\xa9" "f", 255, "^C",
         "d\xc3\xa9" "f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        WriteFile(directory.Path() / "TALVN.CFG", kOldFile);
        Session s = StartWithNextReader(directory.Path(), c.duringTone.empty() ? "" : KEY_DURING_TONE_PRELOAD);
        ASSERT_TRUE(AnswerFive(s)) << s.ScreenText();
        s.Send(c.sixthAnswer);
        if (!c.duringTone.empty()) {
            ASSERT_TRUE(s.WaitUntil([](const Session& t) { return t.BellCount() > 0; }, kPatience)) << s.ScreenText();
            s.Send(c.duringTone);
        }

        ASSERT_EQ(s.WaitExit(kPatience), c.status) << s.ScreenText();
        std::string first = s.RowText(1);
        first.erase(first.find_last_not_of(' ') + 1);
        EXPECT_EQ(first, c.firstRow) << s.ScreenText();
        // "^C" where the cursor stood; below it, what the next program read.
        if (const auto why = GivingBackUnavailable(); why && !c.nextReads.empty()) {
            std::cout << "not checked what the next program reads: " << *why << "\n";
        } else {
            EXPECT_EQ(s.RowText(2).substr(0, c.nextReads.size() + 2), "[" + c.nextReads + "]") << s.ScreenText();
        }
        // The file was written before the tone.
        EXPECT_EQ(ReadFile(directory.Path() / "TALVN.CFG"), kExampleFile);
    }
}

// The installer, then a reader that keeps every byte the terminal holds for the next
// program in `file`, until none has come for a second.
Session StartWithNextKeysInto(const fs::path& directory, const std::string& file) {
    pty_terminal::Options options;
    options.argv = {"/bin/sh", "-c",
                    "\"$0\"; status=$?; stty -icanon -echo -icrnl min 0 time 10; cat > \"$1\"; exit $status",
                    INSTALL_PROGRAM, file};
    options.cwd = directory.string();
    return Session::Start(options);
}

TEST(KeysGivenBack, WhatNoPromptReadReachesTheNextProgramByteForByte) {
    if (const auto why = GivingBackUnavailable()) GTEST_SKIP() << *why;
    // More than the terminal's input queue takes (4,095 bytes): none may be lost.
    std::string burst;
    for (int i = 0; i < 6000; ++i) burst += static_cast<char>('a' + i % 26);
    const struct {
        std::string what;
        std::string sixthAnswer;  // typed in one go
        std::string nextReads;
    } cases[] = {
        {"a burst beyond the input queue after the last answer", "Example\r" + burst, burst},
        {"the last answer ended by CR LF", "Example\r\n", ""},
        {"CR LF, then other keys", "Example\r\nxyz", "xyz"},
        {"CR, then other keys", "Example\rxyz", "xyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        Session s = StartWithNextKeysInto(directory.Path(), "next-keys");
        ASSERT_TRUE(AnswerFive(s)) << s.ScreenText();
        s.Send(c.sixthAnswer);
        ASSERT_EQ(s.WaitExit(kPatience), 0) << s.ScreenText();
        EXPECT_EQ(ReadFile(directory.Path() / "TALVN.CFG"), kExampleFile);
        const std::string next = ReadFile(directory.Path() / "next-keys");
        EXPECT_EQ(next.size(), c.nextReads.size());
        EXPECT_TRUE(next == c.nextReads) << "the next program read " << next.substr(0, 80) << "...";
    }
}

// What the installer waits for once the sixth answer is in, made to last until the
// test lets go: set up in the board's directory, it gives back what checks, while it
// still holds, that the installer changed nothing, then lets go.
struct Held {
    std::optional<std::string> unavailable;  // why it cannot be held here
    std::function<void()> checkAndLetGo = [] {};
    // Whether the installer waits now; by default, asleep holding TALVN.CFG open.
    std::function<bool(const Session&)> waits{};
};

// A FIFO named TALVN.CFG that the test holds open and full: the installer's write
// waits for room.
Held FullFifo(const fs::path& board) {
    const fs::path fifo = board / "TALVN.CFG";
    if (::mkfifo(fifo.c_str(), 0644) != 0) return {std::string("no FIFO here: ") + std::strerror(errno)};
    const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {std::string("cannot open the FIFO: ") + std::strerror(errno)};
    const std::string filler(4096, 'f');
    for (std::size_t chunk = filler.size(); chunk > 0;) {
        if (::write(fd, filler.data(), chunk) < 0) chunk /= 2;  // no room for this much: try less
    }
    return {std::nullopt, [fd] {
                std::string held;
                char chunk[4096];
                for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
                    held.append(chunk, static_cast<std::size_t>(n));
                }
                ::close(fd);
                EXPECT_EQ(held.find_first_not_of('f'), std::string::npos) << "the installer wrote into the FIFO";
            }};
}

// A FIFO named TALVN.CFG that nobody has open for reading: the installer's open
// fails at once for want of a reader and is tried again after each short sleep at
// the console's wait point. So it waits once it sleeps in that point's call (ppoll)
// with the sixth answer taken and the FIFO found (held by its O_PATH descriptor,
// which it opens before it tries the open for writing); asleep at a prompt or in
// the completion tone it has found no FIFO.
Held FifoWithoutReader(const fs::path& board) {
    const fs::path fifo = board / "TALVN.CFG";
    if (::mkfifo(fifo.c_str(), 0644) != 0) return {std::string("no FIFO here: ") + std::strerror(errno)};
    return {std::nullopt,
            [fifo] { EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo); },
            [fifo](const Session& t) {
                return t.CursorRow() == kRowBelowTheAnswers && test_support::BlockedInCall(t.Pid(), SYS_ppoll) &&
                       test_support::HoldsOpen(t.Pid(), fifo);
            }};
}

// Another program's read lease on TALVN.CFG, held until the kernel breaks it by force.
Held HeldLease(const fs::path& board) {
    WriteFile(board / "TALVN.CFG", kOldFile);
    auto lease =
        std::make_shared<test_support::ReadLease>(board / "TALVN.CFG", test_support::ReadLease::WhenAsked::Hold);
    if (lease->Unavailable()) return {lease->Unavailable()};
    return {std::nullopt, [board, lease]() mutable {
                EXPECT_EQ(ReadFile(board / "TALVN.CFG"), kOldFile);
                lease.reset();
            }};
}

// Another installer's lock on a hard-linked TALVN.CFG, which is written in place.
Held HeldLock(const fs::path& board) {
    WriteFile(board / "TALVN.CFG", kOldFile);
    fs::create_hard_link(board / "TALVN.CFG", board / "other-name.cfg");
    const int fd = ::open((board / "TALVN.CFG").c_str(), O_RDWR | O_CLOEXEC);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &whole) != 0) return {std::string("no lock: ") + std::strerror(errno)};
    return {std::nullopt, [board, fd] {
                EXPECT_EQ(ReadFile(board / "TALVN.CFG"), kOldFile);
                ::close(fd);
            }};
}

TEST(TypedBreak, CtrlCTypedWhileTheInstallerWaitsEndsTheWaitAtOnce) {
    const struct {
        std::string what;
        Held (*hold)(const fs::path& board);
    } waits[] = {
        {"a FIFO that takes no more", FullFifo},
        {"a FIFO nobody reads yet", FifoWithoutReader},
        {"another program's lease", HeldLease},
        {"another installer's lock", HeldLock},
    };
    for (const auto& wait : waits) {
        SCOPED_TRACE(wait.what);
        TemporaryDirectory directory;
        Held held = wait.hold(directory.Path());
        if (held.unavailable) {
            std::cout << "skipped: " << *held.unavailable << "\n";
            continue;
        }
        pty_terminal::Options options;
        options.argv = {INSTALL_PROGRAM};
        options.cwd = directory.Path().string();
        Session s = Session::Start(options);
        ASSERT_TRUE(AnswerFive(s)) << s.ScreenText();
        s.Send("Example\r");
        const fs::path settings = directory.Path() / "TALVN.CFG";
        const bool waiting = s.WaitUntil(
            [&](const Session& t) {
                return held.waits ? held.waits(t) : test_support::SleepsHoldingOpen(t.Pid(), settings);
            },
            kPatience);
        ASSERT_TRUE(waiting) << "the installer never came to wait\n" << s.ScreenText();

        s.Send("ab\x03");  // a Ctrl-C among other keys
        const std::optional<int> status = s.WaitExit(kPatience);
        held.checkAndLetGo();
        ASSERT_EQ(status, 255) << s.ScreenText();
        // "^C" where the cursor stood, below the answers; the other keys not echoed.
        EXPECT_EQ(s.RowText(kRowBelowTheAnswers).substr(0, 3), "^C ") << s.ScreenText();
    }
}

// A Ctrl-Break that arrives while the read of piped answers waits, the input ending
// right after it: the break is answered, not the end of the answers (report 100).
TEST(TypedBreak, ABreakJustBeforeThePipedAnswersEndIsAnsweredFirst) {
    TemporaryDirectory directory;
    WriteFile(directory.Path() / "TALVN.CFG", kOldFile);
    const test_support::CommandResult run = test_support::RunCommand(
        "cd " + ShellQuoted(directory.Path().string()) + " && printf '1\\n2\\n' | LD_PRELOAD=" +
        ShellQuoted(BREAK_AT_INPUT_END_PRELOAD) + " " + ShellQuoted(INSTALL_PROGRAM));

    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_TRUE(run.output.ends_with("\n^C\n")) << run.output;
    EXPECT_EQ(run.output.find("Runtime error"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(directory.Path() / "TALVN.CFG"), kOldFile);
}

}  // namespace

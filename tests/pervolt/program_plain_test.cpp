// The real program on the real file system with its output on a pipe: the plain
// text of each outcome's screen, the exit status and the files afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "encoded_screens.h"
#include "fifo_witness.h"
#include "news_file_name.h"
#include "process_state.h"
#include "read_lease.h"
#include "run_piped.h"
#include "scene.h"
#include "system_call_trace.h"
#include "temporary_directory.h"

namespace pervolt_test {
namespace {

using test_support::PipedRun;

// The program with its output (and errors) on a pipe, in `cwd`, reading /dev/null.
PipedRun RunPlain(const std::vector<std::string>& argv, const std::string& cwd) {
    test_support::PipedRunOptions options;
    options.cwd = cwd;
    return test_support::RunPiped(argv, options);
}

class ProgramPlain : public ::testing::TestWithParam<Outcome> {};

// Plain output is the text of the screen line by line, the blank row 2 included.
std::string PlainText(const Outcome& o) {
    std::string text = "Conversion Program\n\n";
    for (const std::string& row : o.rows) text += row + "\n";
    return text;
}

TEST_P(ProgramPlain, ShowsTheOutcomeAndLeavesTheFilesRight) {
    const Outcome& o = GetParam();
    Scene scene(o);
    if (scene.skip) GTEST_SKIP() << *scene.skip;

    const PipedRun run = RunPlain(scene.Command(PERVOLT_PROGRAM), scene.Board());

    EXPECT_EQ(run.output, PlainText(o));
    EXPECT_EQ(run.status, o.status);
    scene.ExpectFilesAfterRun();
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ProgramPlain, ::testing::ValuesIn(Outcomes(Platform::Posix)),
                         [](const auto& info) { return info.param.name; });

// Plain output is in the run's encoding too: a name's bytes beyond ASCII as UTF-8
// glyphs, as the code page 437 bytes themselves, or as their ASCII forms.
TEST(ProgramPlain, FollowsTheChosenEncoding) {
    const struct {
        const char* setting;
        std::string line;
    } cases[] = {
        {"ORVANE_CHARSET=utf-8", "Renaming \u00C7\u00F6\u00DF\u25A0.ANS\n"},
        {"ORVANE_CHARSET=cp437", "Renaming \x80\x94\xE1\xFE.ANS\n"},
        {"ORVANE_CHARSET=ascii", "Renaming Cos#.ANS\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        Outcome renaming;
        renaming.setup = [](const FileTree& t) { t.File("board/\x80\x94\xE1\xFE.ANS", "high"); };
        renaming.arguments = {"\x80\x94\xE1\xFE.ANS"};
        Scene scene(renaming);
        const PipedRun run = RunPlain({"/usr/bin/env", c.setting, PERVOLT_PROGRAM, "\x80\x94\xE1\xFE.ANS"}, scene.Board());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "Conversion Program\n\n" + c.line);
    }
}

// A name beyond ASCII shows its letters as this run's terminal sends them: UTF-8
// read as UTF-8, an ISO-8859-1 locale's bytes as that locale's letters, code page
// 437 as itself; the file is renamed under its own bytes in every case.
TEST(ProgramPlain, ShowsANameBeyondAsciiAsItsTerminalTypedIt) {
    test_support::TemporaryDirectory locales;
    std::string why;
    const bool latin1 = encoded_screens::MakeLocale(locales.Path().string(), "ISO-8859-1", why);
    const std::string ete = "\xC3\xA9t\xC3\xA9.ans";
    const struct {
        std::vector<std::string> environment;
        std::string name, line;
    } cases[] = {
        {{"ORVANE_CHARSET=utf-8"}, ete, "Renaming \u00E9t\u00E9.ans"},
        {{"ORVANE_CHARSET=utf-8"}, "\xD0\x96.ans", "Renaming ?.ans"},
        {{"ORVANE_CHARSET=ascii", "LC_ALL=C"}, ete, "Renaming ete.ans"},
        {{"ORVANE_CHARSET=cp437"}, ete, "Renaming " + ete},
        {{"-u", "ORVANE_CHARSET", "LOCPATH=" + locales.Path().string(), "LC_ALL=en_US.ISO-8859-1"},
         "\xE9t\xE9.ans", "Renaming ete.ans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.environment.front() == "-u" && !latin1) GTEST_SKIP() << why;
        Outcome renaming;
        renaming.setup = [&](const FileTree& t) { t.File("board/" + c.name, "news"); };
        renaming.arguments = {c.name};
        renaming.renamedFrom = "board/" + c.name;
        Scene scene(renaming);
        std::vector<std::string> command{"/usr/bin/env"};
        command.insert(command.end(), c.environment.begin(), c.environment.end());
        command.insert(command.end(), {PERVOLT_PROGRAM, c.name});
        const PipedRun run = RunPlain(command, scene.Board());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "Conversion Program\n\n" + c.line + "\n");
        scene.ExpectFilesAfterRun();
    }
}

// A FIFO, standing for a device whose open acts by itself, is looked at without
// being opened, as the file to install and as the news file: its reader never sees
// a writer come.
TEST(ProgramPlain, AFifoIsLookedAtWithoutBeingOpened) {
    for (const char* name : {"Fifo", "NewsFileIsFifo"}) {
        SCOPED_TRACE(name);
        const std::vector<Outcome>& outcomes = Outcomes(Platform::Posix);
        const auto o = std::find_if(outcomes.begin(), outcomes.end(), [&](const Outcome& c) { return c.name == name; });
        ASSERT_NE(o, outcomes.end());
        Scene scene(*o);
        const std::string fifo = o->name == "Fifo" ? "NEWS.ANS" : NewsFileName(Platform::Posix);
        const test_support::FifoWitness witness(scene.Board() + "/" + fifo);
        ASSERT_TRUE(witness.Watching());

        const PipedRun run = RunPlain(scene.Command(PERVOLT_PROGRAM), scene.Board());

        EXPECT_EQ(run.output, PlainText(*o));
        EXPECT_FALSE(witness.WriterCame()) << "the FIFO was opened";
    }
}

// Whether the thread `tid` sleeps in the system call `call` within ten seconds.
bool BlockedInCallSoon(const std::atomic<pid_t>& tid, long call) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (tid == 0 || !test_support::BlockedInCall(tid, call)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A writer already blocked in its open of a FIFO wakes at the first open for
// reading, whatever its flags: the converter's looks, at its argument and at the
// news name, must not be one. The writer is still in its open once the run has ended.
TEST(ProgramPlain, AFifosBlockedWriterIsNotWokenByTheLook) {
    for (const bool asNewsName : {false, true}) {
        SCOPED_TRACE(asNewsName ? "the news name" : "the argument");
        test_support::TemporaryDirectory board;
        const std::filesystem::path fifo = board.Path() / (asNewsName ? NewsFileName(Platform::Posix) : "NEWS.ANS");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
        if (asNewsName) test_support::WriteFile(board.Path() / "NEWS.ANS", "news\r\n");
        std::atomic<pid_t> tid = 0;
        std::thread writer([&] {
            tid = ::gettid();
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        });
        const bool waiting = BlockedInCallSoon(tid, SYS_openat);

        const PipedRun run = RunPlain({PERVOLT_PROGRAM, "NEWS.ANS"}, board.Path().string());

        const bool stillWaiting = test_support::BlockedInCall(tid, SYS_openat);
        // Let the writer go: a reader of our own.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer.join();
        if (reader >= 0) ::close(reader);
        ASSERT_TRUE(waiting) << "the writer never came to wait in its open";
        EXPECT_TRUE(stillWaiting) << "the FIFO was opened\n" << run.output;
        EXPECT_NE(run.output.find(asNewsName ? "Renaming NEWS.ANS" : "Ansi File Not Found"), std::string::npos)
            << run.output;
    }
}

// A device is looked at without being opened, not even for reading (a tape would
// rewind, a watchdog start), as the argument and as the news name. Seen from outside
// by strace, with the path each new descriptor stands for, every descriptor of the
// device comes from an open that opens nothing (O_PATH), whatever name or way it was
// reached by: the link's own name, the device's, or an earlier descriptor's in /proc.
TEST(ProgramPlain, ADeviceIsLookedAtWithoutBeingOpened) {
    if (auto why = StraceUnusable()) GTEST_SKIP() << *why;
    // "1234 openat(3</dev>, "zero", O_RDONLY|O_PATH) = 4</dev/zero>": the call, then
    // the descriptor it returned.
    const std::regex deviceOpen(R"(^\d+ +(open|openat|openat2)\((.*)\) += \d+</dev/zero>$)");
    for (const bool asNewsName : {false, true}) {
        SCOPED_TRACE(asNewsName ? "the news name" : "the argument");
        test_support::TemporaryDirectory board;
        const std::filesystem::path device = board.Path() / (asNewsName ? NewsFileName(Platform::Posix) : "NEWS.ANS");
        std::filesystem::create_symlink("/dev/zero", device);
        if (asNewsName) test_support::WriteFile(board.Path() / "real.ans", "news\r\n");
        const std::string log = (board.Path() / "trace").string();
        const std::vector<std::string> command =
            UnderStrace({PERVOLT_PROGRAM, asNewsName ? "real.ans" : "NEWS.ANS"}, log,
                        {.calls = "open,openat,openat2", .descriptorPaths = true});

        const PipedRun run = RunPlain(command, board.Path().string());

        // The news name taken, by a link, the rename fails.
        ASSERT_EQ(run.status, asNewsName ? 1 : 0) << run.output;
        std::ifstream trace(log);
        int looks = 0;
        for (std::string line; std::getline(trace, line);) {
            std::smatch call;
            if (!std::regex_match(line, call, deviceOpen)) continue;
            ++looks;
            EXPECT_NE(call[2].str().find("O_PATH"), std::string::npos) << "the device was opened: " << line;
        }
        EXPECT_GT(looks, 0) << "the device was never looked at\n" << run.output;
    }
}

// The news program asks DOS for "TALVORN" and three 0xFF bytes, which DOS finds
// under the eight it keeps: the file is given exactly those, spelled as the setting
// says. Only the byte form's DOS layer (dosbox) runs here (dos_view_test); for the
// UTF-8 form the directory entry's bytes are what such a layer reads.
TEST(ProgramPlain, TheNewNameIsTheNameDosStoresInTheChosenForm) {
    const std::string& byteName = test_support::kNewsFileName;
    const std::string& utf8Name = test_support::kUtf8NewsFileName;
    const struct {
        std::vector<std::string> environment;
        std::string name;
    } cases[] = {
        {{"-u", "ORVANE_DOS_NAMES"}, byteName},
        {{"ORVANE_DOS_NAMES="}, byteName},
        {{"ORVANE_DOS_NAMES=bytes"}, byteName},
        {{"ORVANE_DOS_NAMES=Bytes"}, byteName},
        {{"ORVANE_DOS_NAMES=utf-8"}, utf8Name},
        {{"ORVANE_DOS_NAMES=UTF_8"}, utf8Name},
        {{"ORVANE_DOS_NAMES=utf8"}, utf8Name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.back());
        Outcome renaming;
        renaming.setup = [](const FileTree& t) { t.File("board/NEWS.ANS", "news"); };
        Scene scene(renaming);
        std::vector<std::string> command{"/usr/bin/env"};
        command.insert(command.end(), c.environment.begin(), c.environment.end());
        command.insert(command.end(), {PERVOLT_PROGRAM, "NEWS.ANS"});

        const PipedRun run = RunPlain(command, scene.Board());

        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(test_support::ListDirectory(scene.Board()), std::vector<std::string>{c.name});
        EXPECT_EQ(test_support::ReadFile(scene.Board() + "/" + c.name), "news");
    }
}

// A form the converter does not know could put the news file where the board's DOS
// layer never looks: it is said on standard error, with status 2, before the
// terminal or any file is touched.
TEST(ProgramPlain, AnUnknownDosNameSettingIsRefusedBeforeAnyFileIsLookedAt) {
    if (auto why = StraceUnusable()) GTEST_SKIP() << *why;
    for (const std::string setting : {"latin1", "utf-16", "bytes ", "0xFF"}) {
        SCOPED_TRACE(setting);
        Outcome renaming;
        renaming.setup = [](const FileTree& t) { t.File("board/NEWS.ANS", "news"); };
        Scene scene(renaming);
        test_support::TemporaryDirectory records;
        const std::string log = (records.Path() / "files.log").string();
        const std::vector<std::string> command = UnderStrace(
            {"/usr/bin/env", "ORVANE_DOS_NAMES=" + setting, PERVOLT_PROGRAM, "NEWS.ANS"}, log, {.calls = "%file,%desc"});
        test_support::PipedRunOptions options;
        options.cwd = scene.Board();
        options.errorOnPipe = false;
        // Standard error to a file of its own, standard output on the pipe.
        std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", (records.Path() / "stderr").string()};
        shell.insert(shell.end(), command.begin(), command.end());
        const PipedRun run = test_support::RunPiped(shell, options);

        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "") << "the screen was drawn";
        EXPECT_EQ(test_support::ReadFile(records.Path() / "stderr"),
                  "pervolt: ORVANE_DOS_NAMES=" + setting + " is not a form of DOS names; use bytes or utf-8\n");
        // What the converter itself did, from its start on.
        const std::string whole = test_support::ReadFile(log);
        const std::size_t start = whole.find("execve(\"" PERVOLT_PROGRAM "\"");
        ASSERT_NE(start, std::string::npos);
        std::string own = whole.substr(whole.find('\n', start));
        // Its own command line, which the sanitizers' runtime reads back from /proc,
        // names the file without looking at it.
        const std::string commandLine = PERVOLT_PROGRAM "\\0NEWS.ANS\\0";
        for (std::size_t at; (at = own.find(commandLine)) != std::string::npos;) own.erase(at, commandLine.size());
        EXPECT_EQ(own.find("NEWS.ANS"), std::string::npos) << own;
        EXPECT_EQ(own.find("TALVORN"), std::string::npos) << own;
        EXPECT_EQ(own.find("write(1"), std::string::npos) << own;
        scene.ExpectFilesAfterRun();
    }
}

// The operator sees what is being done before the rename is tried, which may hang
// or never return when the run is killed.
TEST(ProgramPlain, RenamingLineIsWrittenBeforeTheRename) {
    if (auto why = StraceUnusable()) GTEST_SKIP() << *why;
    const TracedRenaming traced;

    const PipedRun run = RunPlain(traced.Command(PERVOLT_PROGRAM), traced.scene.Board());

    ASSERT_EQ(run.status, 0) << run.output;
    ExpectWrittenBeforeRename(traced.log, "Renaming NEWS.ANS");
}

// A signal that ends the converter ends it while it waits for a lease on the file
// to break, at once and with nothing moved.
TEST(ProgramPlain, ASignalEndsTheWaitForALeaseToBreak) {
    test_support::TemporaryDirectory board;
    const std::filesystem::path file = board.Path() / "NEWS.ANS";
    test_support::WriteFile(file, "news\r\n");
    const test_support::ReadLease lease(file, test_support::ReadLease::WhenAsked::Hold);
    if (lease.Unavailable()) GTEST_SKIP() << *lease.Unavailable();
    test_support::PipedRunOptions options;
    options.cwd = board.Path().string();

    const test_support::SignalledRun ended =
        test_support::SignalWhileLeaseWaits(lease, {PERVOLT_PROGRAM, "NEWS.ANS"}, options, SIGTERM);

    ASSERT_TRUE(ended.waited) << "the converter never waited for the lease\n" << ended.run.output;
    EXPECT_EQ(ended.run.status, 128 + SIGTERM) << ended.run.output;
    EXPECT_LT(ended.ended, std::chrono::seconds(10)) << "ended only when the lease was broken by force";
    EXPECT_EQ(test_support::ListDirectory(board.Path()), std::vector<std::string>{"NEWS.ANS"});
}

}  // namespace
}  // namespace pervolt_test

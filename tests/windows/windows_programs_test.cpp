// The Windows programs, cross-built, under Wine in a real pseudo-terminal: the same
// outcomes as on POSIX, read back from the console itself (cells and attributes)
// and from the real file system.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "fifo_witness.h"
#include "file_tree.h"
#include "installer_runs.h"
#include "orvane/version.h"
#include "outcomes.h"
#include "screen_diff.h"
#include "title_screen_layout.h"
#include "wine_console.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using installer_runs::kExampleFile;
using installer_runs::kPromptLabels;
using screen_test::Cells;
using test_support::FileTree;
using test_support::List;
using test_support::ReadFile;
using test_support::WriteFile;
using wine_test::ConsoleScreen;
using wine_test::ProgramRun;

std::string Quoted(const std::string& path) { return "\"" + wine_test::WindowsPath(path) + "\""; }

// --- The installer -------------------------------------------------------------

const std::string kInstaller = WINDOWS_INSTALL_PROGRAM;

class WindowsInstaller : public wine_test::ProgramTest {
public:
    std::string board = wine_test::FreshDirectory();
    std::string SettingsFile() const { return board + "/TALVN.CFG"; }

    // Answers the prompts one by one, each when the console shows its label.
    static void Answer(ProgramRun& run, const std::vector<std::string>& answers) {
        for (std::size_t i = 0; i < answers.size(); ++i) {
            ASSERT_TRUE(run.WaitForText(std::string(kPromptLabels.at(i)))) << run.Terminal().ScreenText();
            run.Terminal().Send(answers[i]);
        }
    }
};

TEST_F(WindowsInstaller, ShowsTheTitleScreenAtTheFirstPrompt) {
    ProgramRun run(board, Quoted(kInstaller));
    ASSERT_TRUE(run.WaitForText(std::string(kPromptLabels[0]))) << run.Terminal().ScreenText();

    const ConsoleScreen screen = run.CurrentScreen("install.exe");
    ASSERT_EQ(screen.error, "");
    Cells want = screen_test::TitleScreen();
    screen_test::Text(want, installer_runs::kLabelColumn, installer_runs::kFirstPromptRow, kPromptLabels[0], 0x03);
    EXPECT_EQ(screen_test::Differences(screen.cells, want), "");
    EXPECT_EQ(screen.cursorColumn, installer_runs::kAnswerColumn);
    EXPECT_EQ(screen.cursorRow, installer_runs::kFirstPromptRow);

    run.Terminal().Send("\x03");
    EXPECT_EQ(run.WaitExit(), 255);
}

// The example answers, over an older and longer settings file.
TEST_F(WindowsInstaller, WritesTheExampleFileAndEndsOnTheCompletionLine) {
    WriteFile(SettingsFile(), std::string(300, 'x'));
    ProgramRun run(board, Quoted(kInstaller));
    Answer(run, {"1\r", "e\r", "B\r", "7\r", "0;1;31\r", "Example\r"});
    ASSERT_EQ(run.WaitExit(), 0) << run.Terminal().ScreenText();

    EXPECT_EQ(ReadFile(SettingsFile()), kExampleFile);
    EXPECT_EQ(List(board).size(), 1u) << "nothing is left beside the settings file";

    const ConsoleScreen screen = run.FinalScreen();
    ASSERT_EQ(screen.error, "");
    Cells want;
    want.fill({0x20, 0x0B});
    screen_test::Text(want, 1, 1, "Installation Complete...", 0x0A);
    EXPECT_EQ(screen_test::Differences(screen.cells, want), "");
    // The console's own cursor comes back below the screen's content.
    EXPECT_EQ(screen.cursorColumn, 1);
    EXPECT_EQ(screen.cursorRow, 2);
}

// Esc, Backspace, Ctrl-S, Ctrl-A and the recall key as console key events; a
// character beyond ASCII as its code page 437 byte; cursor and function keys ignored.
TEST_F(WindowsInstaller, EditsTheLineWithTheConsoleKeys) {
    ProgramRun run(board, Quoted(kInstaller));
    ASSERT_TRUE(run.WaitForText("Border Color      : "));
    run.Terminal().Send("Q");
    ASSERT_TRUE(run.WaitForText("Border Color      : Q"));
    run.Terminal().Send("\x1b");  // alone, so that it is the Esc key and not an Alt prefix
    run.Terminal().Settle();
    run.Terminal().Send("1\r");
    ASSERT_TRUE(run.WaitForText("Date/Number Color : "));
    run.Terminal().Send("\x06\r");  // Ctrl-F brings back "1" as typed
    ASSERT_TRUE(run.WaitForText("Subject Color     : "));
    run.Terminal().Send("xy\x08\x13z\r");
    ASSERT_TRUE(run.WaitForText("Text Color        : "));
    run.Terminal().Send("\xC3\xA9\r");
    ASSERT_TRUE(run.WaitForText("Prompt Color      : "));
    run.Terminal().Send("\x1b[A\x1b[15~\r");
    ASSERT_TRUE(run.WaitForText("CR Prompt         : "));
    run.Terminal().Send("xyz\x01ok\r");
    ASSERT_EQ(run.WaitExit(), 0) << run.Terminal().ScreenText();

    EXPECT_EQ(ReadFile(SettingsFile()), "0;34\r\n0;34\r\nz\r\n\x82\r\n\r\nok\r\n");
}

// The example answers piped in, as shell text before the program's start, each
// line ended as on Windows. The answers hold no quote, backslash or percent sign
// that printf or the shell would take for its own.
const std::string kPipedAnswers = [] {
    std::string text = "printf '";
    for (std::string_view answer : installer_runs::kAnswersByPrompt) (text += answer) += "\\r\\n";
    return text + "' | ";
}();

TEST_F(WindowsInstaller, ReadsItsAnswersFromAPipe) {
    ProgramRun run(board, Quoted(kInstaller), kPipedAnswers);
    ASSERT_EQ(run.WaitExit(), 0) << run.Terminal().ScreenText();
    EXPECT_EQ(ReadFile(SettingsFile()), kExampleFile);
    EXPECT_EQ(run.FinalScreen().RowText(1), "Installation Complete...");
}

// --- The settings file under Windows' rules: refusals, sharing, attributes and the
// in-place write with its lock and its room.

constexpr char kOldFile[] = "old\r\n";

struct SettingsFileCase {
    std::string name;
    // Makes the board's files (TALVN.CFG holds kOldFile before it runs).
    std::function<void(const std::string& board)> setup{};
    // The file permissions must hold for Wine, as they do not for root.
    bool asOrdinaryUser = false;
    // Non-empty: TALVN.CFG is held open meanwhile, granting this sharing (r, w, d).
    std::string heldSharing{};
    bool heldLocked = false;       // and locked as a writing installer locks it
    std::string shellPrefix{};     // the limits the run starts under
    bool longAnswers = false;      // six answers of 100 characters, not the example's
    bool ctrlCAfterAnswers = false;
    int status = 0;
    std::string report{};          // the report and the cause below it; empty: none
    std::string cause{};
    bool keepsOldFile = false;     // else it holds the example's lines
    unsigned long attributesAfter = 0;  // attributes the file must have afterwards
};

void PrintTo(const SettingsFileCase& c, std::ostream* out) { *out << c.name; }

// The board no longer takes new files: the installer writes in place.
void BoardTakesNoNewFile(const std::string& board) { ASSERT_EQ(::chmod(board.c_str(), 0555), 0); }

// The file in use by a program that grants others only `sharing`: refused, kept.
SettingsFileCase HeldByAnotherProgram(std::string name, std::string sharing) {
    return {.name = std::move(name),
            .heldSharing = std::move(sharing),
            .status = 32,
            .report = "Runtime error 032 at 0001:0000.",
            .cause = "TALVN.CFG: in use by another program; try again once it has closed the file",
            .keepsOldFile = true};
}

constexpr unsigned long kHiddenAndSystem = 0x2 | 0x4;  // FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM

const SettingsFileCase kSettingsFileCases[] = {
    {.name = "ReadOnlyFile",
     .setup = [](const std::string& board) { ASSERT_EQ(::chmod((board + "/TALVN.CFG").c_str(), 0444), 0); },
     .asOrdinaryUser = true,
     .status = 5,
     .report = "Runtime error 005 at 0001:0000.",
     .cause = "TALVN.CFG: read-only file: clear its read-only attribute (attrib -r)",
     .keepsOldFile = true},
    {.name = "Directory",
     .setup =
         [](const std::string& board) {
             fs::remove(board + "/TALVN.CFG");
             fs::create_directory(board + "/TALVN.CFG");
         },
     .status = 5,
     .report = "Runtime error 005 at 0001:0000.",
     .cause = "TALVN.CFG: is a directory",
     .keepsOldFile = true},
    // Another program lets others read, or read and write, but not replace the file.
    HeldByAnotherProgram("HeldSharingRead", "r"),
    HeldByAnotherProgram("HeldSharingReadAndWrite", "rw"),
    // Writing and deleting shared, whatever else: the file is replaced.
    {.name = "HeldSharingWriteAndDelete", .heldSharing = "wd"},
    {.name = "HeldSharingEverything", .heldSharing = "rwd"},
    {.name = "HiddenSystemFileKeepsItsAttributes",
     .setup = [](const std::string& board) { ASSERT_TRUE(wine_test::SetWindowsAttributes(board + "/TALVN.CFG", "hs")); },
     .attributesAfter = kHiddenAndSystem},
    {.name = "InPlace", .setup = BoardTakesNoNewFile, .asOrdinaryUser = true},
    // A run that waits for another one's lock still ends at a Ctrl-C, before it writes.
    {.name = "InPlaceWaitsForTheLock",
     .setup = BoardTakesNoNewFile,
     .asOrdinaryUser = true,
     .heldSharing = "rwd",
     .heldLocked = true,
     .ctrlCAfterAnswers = true,
     .status = 255,
     .keepsOldFile = true},
    // A holder that never lets go of its lock: the wait ends after a few seconds.
    {.name = "InPlaceLockHeldOn",
     .setup = BoardTakesNoNewFile,
     .asOrdinaryUser = true,
     .heldSharing = "rwd",
     .heldLocked = true,
     .status = 33,
     .report = "Runtime error 033 at 0001:0000.",
     .cause = "TALVN.CFG: locked by another program; try again once it lets go of the file",
     .keepsOldFile = true},
    // A file that cannot grow to the new length: under Wine a file size limit, which
    // it reports as a general failure (Windows error 31).
    {.name = "InPlaceWithoutRoom",
     .setup = BoardTakesNoNewFile,
     .asOrdinaryUser = true,
     .shellPrefix = "trap '' XFSZ; ulimit -f 1;",
     .longAnswers = true,
     .status = 162,
     .report = "Runtime error 162 at 0002:0006.",
     .cause = "TALVN.CFG: Windows error 31",
     .keepsOldFile = true},
};

class WindowsSettingsFile : public wine_test::ProgramTestWithParam<SettingsFileCase> {};

TEST_P(WindowsSettingsFile, EndsAsItMustAndKeepsOrReplacesTheFile) {
    const SettingsFileCase& c = GetParam();
    if (c.asOrdinaryUser) {
        if (auto why = wine_test::PermissionsUnavailable()) GTEST_SKIP() << *why;
    }
    const std::string board = wine_test::FreshDirectory(), settings = board + "/TALVN.CFG";
    WriteFile(settings, kOldFile);
    if (c.setup) c.setup(board);
    std::optional<wine_test::HeldFile> held;
    if (!c.heldSharing.empty()) {
        held.emplace(settings, c.heldSharing, c.heldLocked);
        ASSERT_EQ(held->Error(), "");
    }
    const auto before = List(board);

    ProgramRun run(board, Quoted(kInstaller), c.shellPrefix);
    std::vector<std::string> answers(6, std::string(100, 'x') + "\r");
    if (!c.longAnswers) answers = {"1\r", "e\r", "B\r", "7\r", "0;1;31\r", "Example\r"};
    WindowsInstaller::Answer(run, answers);
    if (c.ctrlCAfterAnswers) run.Terminal().Send("\x03");
    ASSERT_EQ(run.WaitExit(), c.status) << run.Terminal().ScreenText();
    if (held) held->LetGo();

    // Read where Wine shows the console: under a file size limit, no screen is recorded.
    const std::string shown = run.Terminal().ScreenText();
    if (c.report.empty()) {
        EXPECT_EQ(shown.find("Runtime error"), std::string::npos) << shown;
    } else {
        // The report at the start of a row, the cause at the start of the next.
        const std::size_t at = shown.find("\n" + c.report);
        ASSERT_NE(at, std::string::npos) << shown;
        const std::size_t next = shown.find('\n', at + 1);
        EXPECT_EQ(shown.substr(next + 1, c.cause.size()), c.cause) << shown;
    }
    EXPECT_EQ(shown.find("Installation Complete...") != std::string::npos, c.status == 0) << shown;
    if (c.keepsOldFile) {
        EXPECT_EQ(List(board), before) << "everything stays as it was";
    } else {
        EXPECT_EQ(ReadFile(settings), kExampleFile);
        EXPECT_EQ(List(board).size(), 1u) << "nothing is left beside the settings file";
    }
    if (c.attributesAfter != 0) {
        const auto attributes = wine_test::WindowsAttributes(settings);
        ASSERT_TRUE(attributes);
        EXPECT_EQ(*attributes & c.attributesAfter, c.attributesAfter) << std::hex << *attributes;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsSettingsFile, ::testing::ValuesIn(kSettingsFileCases),
                         [](const auto& info) { return info.param.name; });

// Wine cannot make a link that a Windows program sees as one (it follows a Unix
// link as the file it leads to), so what the installer does with a link is seen in
// how it opens the name: Wine's trace of every CreateFileW of TALVN.CFG must show
// FILE_FLAG_OPEN_REPARSE_POINT (0x00200000), which opens a link itself instead of
// what it leads to, on every way the file is written: replaced, written in place,
// and made in place where no file stood.
TEST_F(WindowsInstaller, EveryOpenOfTheSettingsFileOpensALinkItself) {
    if (auto why = wine_test::PermissionsUnavailable()) GTEST_SKIP() << *why;
    const struct {
        std::string what;
        bool oldFile;
        bool boardTakesNewFiles;
        int status;
    } cases[] = {
        {"replaced", true, true, 0},
        {"written in place", true, false, 0},
        {"made in place, refused by the directory", false, false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = wine_test::FreshDirectory(), trace = wine_test::FreshDirectory() + "/trace";
        if (c.oldFile) WriteFile(dir + "/TALVN.CFG", kOldFile);
        if (!c.boardTakesNewFiles) BoardTakesNoNewFile(dir);
        ProgramRun run(dir, Quoted(kInstaller), kPipedAnswers + "WINEDEBUG=+file 2>'" + trace + "'");
        ASSERT_EQ(run.WaitExit(), c.status) << run.Terminal().ScreenText();

        std::istringstream lines(ReadFile(trace));
        int opens = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.find("CreateFileW L\".\\\\TALVN.CFG\"") == std::string::npos) continue;
            ++opens;
            const std::size_t at = line.find("attributes 0x");
            ASSERT_NE(at, std::string::npos) << line;
            const unsigned long flags = std::stoul(line.substr(at + 13), nullptr, 16);
            EXPECT_NE(flags & 0x00200000, 0u) << line;
        }
        EXPECT_GT(opens, 0) << "no open of TALVN.CFG traced";
    }
}

// A FIFO named TALVN.CFG gets the six lines as a stream, and the run ends as any
// other: a pipe has nothing to flush to a disk.
TEST_F(WindowsInstaller, AFifoNamedLikeTheSettingsFileGetsTheLines) {
    ASSERT_EQ(::mkfifo(SettingsFile().c_str(), 0666), 0);
    test_support::FifoReader reader(SettingsFile());
    ProgramRun run(board, Quoted(kInstaller), kPipedAnswers);
    const std::optional<int> status = run.WaitExit();
    const std::string got = reader.Finish();
    ASSERT_EQ(status, 0) << run.Terminal().ScreenText();
    EXPECT_EQ(got, kExampleFile);
    EXPECT_TRUE(fs::is_fifo(SettingsFile()));
}

// Runs `act` on a thread of the test as soon as a file whose name begins with
// `prefix` is made in `directory`: there, the moment the installer has made its new
// file, well before it has written and flushed it and put it in place.
class OnNewFile {
public:
    OnNewFile(const std::string& directory, std::string prefix, std::function<void()> act)
        : watch_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (watch_ < 0 || ::inotify_add_watch(watch_, directory.c_str(), IN_CREATE) < 0) return;
        thread_ = std::thread([this, prefix = std::move(prefix), act = std::move(act)] {
            alignas(inotify_event) char events[4096];
            while (!stop_) {
                pollfd ready{watch_, POLLIN, 0};
                if (::poll(&ready, 1, 20) <= 0) continue;
                const ssize_t n = ::read(watch_, events, sizeof events);
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    const std::string name = event->len > 0 ? event->name : "";
                    if (!name.starts_with(prefix)) continue;
                    act();
                    const std::lock_guard lock(mutex_);
                    name_ = name;
                    return;
                }
            }
        });
    }
    ~OnNewFile() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (watch_ >= 0) ::close(watch_);
    }
    OnNewFile(const OnNewFile&) = delete;
    OnNewFile& operator=(const OnNewFile&) = delete;

    // The file's name once it was made and `act` has run, else "".
    std::string Name() {
        const std::lock_guard lock(mutex_);
        return name_;
    }

private:
    int watch_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::string name_;
    std::thread thread_;
};

// The old file removed by another program while the new one is made: the new one
// takes the free name, nothing else is left.
TEST_F(WindowsInstaller, AnOldFileRemovedMeanwhileLeavesItsNameToTheNewOne) {
    WriteFile(SettingsFile(), kOldFile);
    OnNewFile removal(board, ".TALVN.CFG.", [&] { fs::remove(SettingsFile()); });
    ProgramRun run(board, Quoted(kInstaller), kPipedAnswers);
    ASSERT_EQ(run.WaitExit(), 0) << run.Terminal().ScreenText();
    ASSERT_NE(removal.Name(), "") << "the new file was never seen";
    EXPECT_EQ(ReadFile(SettingsFile()), kExampleFile);
    EXPECT_EQ(List(board).size(), 1u) << "nothing is left beside the settings file";
}

// The old file gone and the name not to be given to the new one: the new settings
// stay in the new file, which the cause names so that it can be put in place by hand.
TEST_F(WindowsInstaller, NewSettingsThatCannotTakeTheNameAreKeptAndNamed) {
    if (auto why = wine_test::PermissionsUnavailable()) GTEST_SKIP() << *why;
    WriteFile(SettingsFile(), kOldFile);
    OnNewFile removal(board, ".TALVN.CFG.", [&] {
        fs::remove(SettingsFile());
        BoardTakesNoNewFile(board);
    });
    const std::string output = wine_test::FreshDirectory() + "/output";
    ProgramRun run(board, Quoted(kInstaller), kPipedAnswers, output);
    ASSERT_EQ(run.WaitExit(), 5) << ReadFile(output);
    const std::string kept = removal.Name();
    ASSERT_NE(kept, "") << "the new file was never seen";
    const std::string shown = ReadFile(output);
    EXPECT_NE(shown.find("Runtime error 005 at 0005:0000."), std::string::npos) << shown;
    EXPECT_NE(shown.find("the new settings are in the hidden file " + kept + ": rename it to TALVN.CFG"),
              std::string::npos)
        << shown;
    EXPECT_EQ(ReadFile(board + "/" + kept), kExampleFile);
    EXPECT_FALSE(fs::exists(SettingsFile()));
}

// A run that waits for another one's lock writes once the lock is let go.
TEST_F(WindowsInstaller, WritesInPlaceOnceAnotherRunsLockIsLetGo) {
    if (auto why = wine_test::PermissionsUnavailable()) GTEST_SKIP() << *why;
    WriteFile(SettingsFile(), kOldFile);
    BoardTakesNoNewFile(board);
    wine_test::HeldFile held(SettingsFile(), "rwd", true);
    ASSERT_EQ(held.Error(), "");
    ProgramRun run(board, Quoted(kInstaller));
    Answer(run, {"1\r", "e\r", "B\r", "7\r", "0;1;31\r", "Example\r"});
    // Time for the run to come to the lock; were it slower, what follows holds too.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(ReadFile(SettingsFile()), kOldFile);
    held.LetGo();
    ASSERT_EQ(run.WaitExit(), 0) << run.Terminal().ScreenText();
    EXPECT_EQ(ReadFile(SettingsFile()), kExampleFile);
}

TEST_F(WindowsInstaller, CtrlCAtThePromptEndsWithStatus255AndLeavesTheFile) {
    WriteFile(SettingsFile(), "old\r\n");
    ProgramRun run(board, Quoted(kInstaller));
    Answer(run, {"1\r", "2\r", "3\r", "4\r", "5\r", "ab"});
    ASSERT_TRUE(run.WaitForText("CR Prompt         : ab"));
    run.Terminal().Send("\x03");
    ASSERT_EQ(run.WaitExit(), 255) << run.Terminal().ScreenText();

    EXPECT_EQ(ReadFile(SettingsFile()), "old\r\n");
    EXPECT_EQ(List(board).size(), 1u);
    EXPECT_TRUE(run.FinalScreen().RowText(11).ends_with("CR Prompt         : ab^C"))
        << run.FinalScreen().RowText(11);
}

// A Ctrl-C while the installer waits on piped answers, the answers ending after it:
// "^C" and status 255, not the report that the answers ended. Wine does not cancel
// the waiting pipe read, so the program learns of the Ctrl-C only once that read has
// returned the end.
TEST_F(WindowsInstaller, CtrlCWhilePipedAnswersWaitIsAnsweredBeforeTheirEnd) {
    WriteFile(SettingsFile(), "old\r\n");
    const std::string fifo = wine_test::FreshDirectory() + "/answers";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int answers = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // their one writer
    ASSERT_GE(answers, 0);
    ProgramRun run(board, Quoted(kInstaller), "cat '" + fifo + "' | ");
    ASSERT_EQ(::write(answers, "1\r\n2\r\n", 6), 6);
    ASSERT_TRUE(run.WaitForText(std::string(kPromptLabels[2]))) << run.Terminal().ScreenText();
    ASSERT_TRUE(wine_test::DeliverCtrlC("install.exe"));
    ::close(answers);  // cat ends, and the answers with it
    ASSERT_EQ(run.WaitExit(), 255) << run.Terminal().ScreenText();

    EXPECT_EQ(ReadFile(SettingsFile()), "old\r\n");
    EXPECT_TRUE(run.FinalScreen().RowText(8).ends_with("Subject Color     : ^C")) << run.FinalScreen().RowText(8);
}

// --- The converter -------------------------------------------------------------

const std::string kConverter = WINDOWS_PERVOLT_PROGRAM;

using pervolt_test::Outcome;
using pervolt_test::Platform;

// The command line after the program's name: each argument after one blank.
std::string CommandTail(const Outcome& o) {
    std::string tail;
    for (const std::string& argument : o.arguments) tail += " " + argument;
    return tail;
}

// Runs the case's converter; where `heldSharing` is given, the file argument 1
// names is held open meanwhile by another program that grants that sharing.
void ExpectConverterOutcome(const Outcome& o, const std::string& heldSharing = "") {
    if (o.asOrdinaryUser) {
        if (auto why = wine_test::PermissionsUnavailable()) GTEST_SKIP() << *why;
    }
    const FileTree tree(wine_test::FreshDirectory());
    tree.Directory("board");
    tree.Directory("other");
    std::string away;
    if (o.otherFileSystem) {
        away = wine_test::FreshDirectoryElsewhere();
        if (away.empty()) GTEST_SKIP() << "no directory on another file system at hand (/dev/shm)";
        WriteFile(away + "/NEWS.ANS", "far away");
        fs::create_directory_symlink(away, tree.Path("away"));
    }
    if (o.setup) o.setup(tree);
    const test_support::Listing want = FilesAfter(o, Platform::Windows, List(tree.Root()));
    const test_support::Listing awayBefore = away.empty() ? test_support::Listing{} : List(away);
    std::optional<wine_test::HeldFile> held;
    if (!heldSharing.empty()) {
        held.emplace(tree.Path("board/" + o.arguments.at(0)), heldSharing);
        ASSERT_EQ(held->Error(), "");
    }

    const std::string setting = o.dosNames.empty() ? "" : "export ORVANE_DOS_NAMES=" + o.dosNames + ";";
    ProgramRun run(tree.Path("board"), Quoted(kConverter) + CommandTail(o), setting);
    ASSERT_EQ(run.WaitExit(), o.status) << run.Terminal().ScreenText();
    if (held) held->LetGo();

    EXPECT_EQ(List(tree.Root()), want);
    if (!away.empty()) {
        EXPECT_EQ(List(away), awayBefore) << "the file stays where it was";
    }
    const ConsoleScreen screen = run.FinalScreen();
    ASSERT_EQ(screen.error, "");
    // The first two refusals clear in the colors of the start; the later screens
    // in light green, which the converter sets before it looks for a news file.
    const std::uint8_t blank =
        o.rows.front() == pervolt_test::kUsage || o.rows.front() == pervolt_test::kNotFound ? 0x07 : 0x0A;
    std::vector<std::string> rows(console::kRows);
    rows[0] = "Conversion Program";
    std::copy(o.rows.begin(), o.rows.end(), rows.begin() + 2);
    for (int y = 1; y <= console::kRows; ++y) {
        const std::string& text = rows[y - 1];
        EXPECT_EQ(screen.RowText(y), text.substr(0, text.find_last_not_of(' ') + 1)) << "row " << y;
        const int length = static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // one character per lead byte
        }));
        for (int x = 1; x <= console::kColumns; ++x) {
            const std::uint8_t want = x > length ? blank : y == 1 ? 0x03 : 0x0B;
            EXPECT_EQ(screen.cells[screen_test::Index(x, y)].attribute, want)
                << "column " << x << ", row " << y;
        }
    }
    EXPECT_EQ(screen.cursorColumn, 1);
    EXPECT_EQ(screen.cursorRow, static_cast<int>(o.rows.size()) + 3);
}

class WindowsConverter : public wine_test::ProgramTestWithParam<Outcome> {};

TEST_P(WindowsConverter, ShowsTheOutcomeAndLeavesTheFilesRight) { ExpectConverterOutcome(GetParam()); }

// Another program holds the file, sharing read and write but not its renaming.
using WindowsConverterFileInUse = wine_test::ProgramTest;
TEST_F(WindowsConverterFileInUse, SaysSoAndMovesNothing) {
    const Outcome inUse{"FileInUse",
                        [](const FileTree& t) { t.File("board/NEWS.ANS", "news"); },
                        {"NEWS.ANS"},
                        false,
                        false,
                        {"Renaming NEWS.ANS", "Rename failed: the file is in use by another program"},
                        1,
                        true,
                        ""};
    ExpectConverterOutcome(inUse, "rw");
}

INSTANTIATE_TEST_SUITE_P(Outcomes, WindowsConverter, ::testing::ValuesIn(pervolt_test::Outcomes(Platform::Windows)),
                         [](const auto& info) { return info.param.name; });

// On a console with light colors of its own, the converter's screen stands on that
// background: the start colors are the console's, and the converter never sets the
// background. (Its foregrounds are set, so they show by number.)
using WindowsConverterColors = wine_test::ProgramTest;
TEST_F(WindowsConverterColors, StandsOnTheConsolesOwnBackground) {
    const std::string root = wine_test::FreshDirectory();
    fs::create_directory(root + "/board");
    WriteFile(root + "/board/NEWS.ANS", "news");
    ::setenv("READ_CONSOLE_ATTRIBUTE", "F0", 1);  // black on bright white
    ProgramRun run(root + "/board", Quoted(kConverter) + " NEWS.ANS");
    ::unsetenv("READ_CONSOLE_ATTRIBUTE");
    ASSERT_EQ(run.WaitExit(), 0) << run.Terminal().ScreenText();
    const ConsoleScreen screen = run.FinalScreen();
    ASSERT_EQ(screen.error, "");
    EXPECT_EQ(screen.RowText(3), "Renaming NEWS.ANS");
    EXPECT_EQ(screen.cells[screen_test::Index(1, 1)].attribute, 0xF3);   // cyan on the console's white
    EXPECT_EQ(screen.cells[screen_test::Index(1, 3)].attribute, 0xFB);   // light cyan
    EXPECT_EQ(screen.cells[screen_test::Index(40, 12)].attribute, 0xFA); // cleared in light green
    EXPECT_EQ(screen.cells[screen_test::Index(80, 25)].attribute, 0xFA);
}

// Where standard output is no console, the screen's text comes out as lines.
using WindowsConverterPlain = wine_test::ProgramTest;
TEST_F(WindowsConverterPlain, WritesTheScreenAsTextLinesWhenOutputIsNoConsole) {
    const std::string board = wine_test::FreshDirectory(), output = wine_test::FreshDirectory() + "/output";
    ProgramRun run(board, Quoted(kConverter) + " MISSING.ANS", "", output);
    ASSERT_EQ(run.WaitExit(), 0) << run.Terminal().ScreenText();
    EXPECT_EQ(ReadFile(output), "Conversion Program\n\nAnsi File Not Found\n");
}

// "--help" or "--version" as the one argument of the real command tail: the text on
// standard output and status 0.
using WindowsStandardOptions = wine_test::ProgramTest;
TEST_F(WindowsStandardOptions, PrintTheirTextAndEndWithStatusZero) {
    const struct {
        std::string program, tail, start;
    } cases[] = {
        {kInstaller, " --help", "Usage: install\n"},
        {kInstaller, " --version", "install (orvane) " ORVANE_VERSION "\n"},
        {kConverter, " --help", "Usage: pervolt FILENAME\n"},
        {kConverter, "   --version ", "pervolt (orvane) " ORVANE_VERSION "\n"},
    };
    for (const auto& c : cases) {
        const std::string board = wine_test::FreshDirectory(), output = wine_test::FreshDirectory() + "/output";
        ProgramRun run(board, Quoted(c.program) + c.tail, "", output);
        ASSERT_EQ(run.WaitExit(), 0) << c.tail << '\n' << run.Terminal().ScreenText();
        std::string text = ReadFile(output);
        std::erase(text, '\r');
        EXPECT_EQ(text.substr(0, c.start.size()), c.start) << text;
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new wine_test::WineEnvironment);
    return RUN_ALL_TESTS();
}

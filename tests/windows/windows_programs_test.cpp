// The Windows programs, cross-built, under Wine in a real pseudo-terminal: the same
// outcomes as on POSIX, read back from the console itself (cells and attributes)
// and from the real file system.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_tree.h"
#include "installer_runs.h"
#include "outcomes.h"
#include "screen_diff.h"
#include "title_screen_layout.h"
#include "wine_console.h"

namespace {

namespace fs = std::filesystem;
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

class WindowsInstaller : public ::testing::Test {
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

TEST_F(WindowsInstaller, ReadsItsAnswersFromAPipe) {
    const std::string answers = "printf '1\\r\\ne\\r\\nB\\r\\n7\\r\\n0;1;31\\r\\nExample\\r\\n' | ";
    ProgramRun run(board, Quoted(kInstaller), answers);
    ASSERT_EQ(run.WaitExit(), 0) << run.Terminal().ScreenText();
    EXPECT_EQ(ReadFile(SettingsFile()), kExampleFile);
    EXPECT_EQ(run.FinalScreen().RowText(1), "Installation Complete...");
}

// A settings file that takes no writes is refused at the open, before anything is
// written, and everything stays as it was.
void ExpectRefusedWithCode005(const std::string& board) {
    const auto before = List(board);
    ProgramRun run(board, Quoted(kInstaller));
    WindowsInstaller::Answer(run, {"\r", "\r", "\r", "\r", "\r", "\r"});
    ASSERT_EQ(run.WaitExit(), 5) << run.Terminal().ScreenText();

    EXPECT_EQ(List(board), before);
    const ConsoleScreen screen = run.FinalScreen();
    EXPECT_EQ(screen.RowText(12).substr(0, 31), "Runtime error 005 at 0001:0000.");
    EXPECT_EQ(screen.RowText(13).substr(0, 11), "TALVN.CFG: ") << "the cause below the report";
    EXPECT_EQ(screen.RowText(1).find("Installation Complete"), std::string::npos);
}

TEST_F(WindowsInstaller, ReportsAReadOnlySettingsFileAsCode005) {
    if (auto why = wine_test::PermissionsUnavailable()) GTEST_SKIP() << *why;
    WriteFile(SettingsFile(), "old\r\n");
    ASSERT_EQ(::chmod(SettingsFile().c_str(), 0444), 0);
    ExpectRefusedWithCode005(board);
}

TEST_F(WindowsInstaller, ReportsADirectoryInThePlaceOfTheSettingsFileAsCode005) {
    fs::create_directory(SettingsFile());
    ExpectRefusedWithCode005(board);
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

class WindowsConverter : public ::testing::TestWithParam<Outcome> {};

TEST_P(WindowsConverter, ShowsTheOutcomeAndLeavesTheFilesRight) {
    const Outcome& o = GetParam();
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

    ProgramRun run(tree.Path("board"), Quoted(kConverter) + CommandTail(o));
    ASSERT_EQ(run.WaitExit(), o.status) << run.Terminal().ScreenText();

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

INSTANTIATE_TEST_SUITE_P(Outcomes, WindowsConverter, ::testing::ValuesIn(pervolt_test::Outcomes(Platform::Windows)),
                         [](const auto& info) { return info.param.name; });

// On a console with light colors of its own, the converter's screen stands on that
// background: the start colors are the console's, and the converter never sets the
// background. (Its foregrounds are set, so they show by number.)
TEST(WindowsConverterColors, StandsOnTheConsolesOwnBackground) {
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
TEST(WindowsConverterPlain, WritesTheScreenAsTextLinesWhenOutputIsNoConsole) {
    const std::string board = wine_test::FreshDirectory(), output = wine_test::FreshDirectory() + "/output";
    ProgramRun run(board, Quoted(kConverter) + " MISSING.ANS", "", output);
    ASSERT_EQ(run.WaitExit(), 0) << run.Terminal().ScreenText();
    EXPECT_EQ(ReadFile(output), "Conversion Program\n\nAnsi File Not Found\n");
}

// "--help" or "--version" as the one argument of the real command tail: the text on
// standard output and status 0.
TEST(WindowsStandardOptions, PrintTheirTextAndEndWithStatusZero) {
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

// The Windows programs, cross-built, under Wine in a real pseudo-terminal: the same
// outcomes as on POSIX, read back from the console itself (cells and attributes)
// and from the real file system.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "installer_runs.h"
#include "screen_diff.h"
#include "title_screen_layout.h"
#include "wine_console.h"

namespace {

namespace fs = std::filesystem;
using installer_runs::kExampleFile;
using installer_runs::kPromptLabels;
using screen_test::Cells;
using wine_test::ConsoleScreen;
using wine_test::ProgramRun;

// How Wine shows the Windows name "TALVORN" and three U+00A0 on Linux: UTF-8.
const std::string kNewsFile = "TALVORN\xC2\xA0\xC2\xA0\xC2\xA0";

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every entry under `root`: files with their content, directories as "<dir>".
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(entry.path(), root).string();
        tree[name] = entry.is_directory() ? "<dir>" : ReadFile(entry.path().string());
    }
    return tree;
}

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
    EXPECT_EQ(Tree(board).size(), 1u) << "nothing is left beside the settings file";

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
    const auto before = Tree(board);
    ProgramRun run(board, Quoted(kInstaller));
    WindowsInstaller::Answer(run, {"\r", "\r", "\r", "\r", "\r", "\r"});
    ASSERT_EQ(run.WaitExit(), 5) << run.Terminal().ScreenText();

    EXPECT_EQ(Tree(board), before);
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
    EXPECT_EQ(Tree(board).size(), 1u);
    EXPECT_TRUE(run.FinalScreen().RowText(11).ends_with("CR Prompt         : ab^C"))
        << run.FinalScreen().RowText(11);
}

// --- The converter -------------------------------------------------------------

const std::string kConverter = WINDOWS_PERVOLT_PROGRAM;

const std::string kUsage = "PERVOLT {Filename} ";
const std::string kNotFound = "Ansi File Not Found";
const std::string kDuplicate = "Duplicate File or File Not Found";
const std::string kNewsTaken = "Rename failed: a news file is already there";

struct Outcome {
    std::string name;
    std::function<void(const std::string& root)> setup;  // makes the files; the program runs in root/board
    std::string tail;                                    // the command line after the program's name
    std::vector<std::string> rows;                       // the screen from row 3
    int status = 0;
    bool needsPermissions = false;
    std::string renamedFrom;       // the entry that becomes board/<news file>; empty: no change
    bool otherFileSystem = false;  // root/away leads to a directory on another file system
};

void PrintTo(const Outcome& o, std::ostream* out) { *out << o.name; }

void AnsiFile(const std::string& root) { WriteFile(root + "/board/NEWS.ANS", "\x1b[1;36mToday's news\r\n"); }

void NewsFile(const std::string& root) {
    AnsiFile(root);
    WriteFile(root + "/board/" + kNewsFile, "\x1b[0mYesterday's news\r\n");
}

std::vector<Outcome> Outcomes() {
    return {
        {"NoArgument", AnsiFile, "", {kUsage}, 0, false, "", false},
        {"TwoArguments", AnsiFile, " NEWS.ANS NEWS.ANS", {kUsage}, 0, false, "", false},
        {"QuotedNameWithBlank",
         [](const std::string& r) { WriteFile(r + "/board/MY NEWS.ANS", "mine"); },
         " \"MY NEWS.ANS\"",
         {kUsage},
         0,
         false,
         "",
         false},
        {"OneArgumentBetweenBlanksAndTabs",
         AnsiFile,
         " \t NEWS.ANS\t ",
         {"Renaming NEWS.ANS"},
         0,
         false,
         "board/NEWS.ANS",
         false},
        {"MissingFile", AnsiFile, " MISSING.ANS", {kNotFound}, 0, false, "", false},
        {"Directory",
         [](const std::string& r) { fs::create_directory(r + "/board/ART"); },
         " ART",
         {kNotFound},
         0,
         false,
         "",
         false},
        {"ReadOnlyFile",
         [](const std::string& r) {
             AnsiFile(r);
             ::chmod((r + "/board/NEWS.ANS").c_str(), 0444);
         },
         " NEWS.ANS",
         {kNotFound},
         0,
         true,
         "",
         false},
        {"NewsFilePresent", NewsFile, " NEWS.ANS", {kDuplicate}, 0, false, "", false},
        {"NewsFileReadOnly",
         [](const std::string& r) {
             NewsFile(r);
             ::chmod((r + "/board/" + kNewsFile).c_str(), 0444);
         },
         " NEWS.ANS",
         {"Renaming NEWS.ANS", kNewsTaken},
         1,
         true,
         "",
         false},
        {"NewsFileIsDirectory",
         [](const std::string& r) {
             AnsiFile(r);
             fs::create_directory(r + "/board/" + kNewsFile);
         },
         " NEWS.ANS",
         {"Renaming NEWS.ANS", kNewsTaken},
         1,
         false,
         "",
         false},
        {"FileInCurrentDirectory",
         AnsiFile,
         " NEWS.ANS",
         {"Renaming NEWS.ANS"},
         0,
         false,
         "board/NEWS.ANS",
         false},
        {"FileInOtherDirectory",
         [](const std::string& r) { WriteFile(r + "/other/Today.Ans", "elsewhere"); },
         " ..\\other\\Today.Ans",
         {"Renaming ..\\other\\Today.Ans"},
         0,
         false,
         "other/Today.Ans",
         false},
        // Names are Unicode: shown in code page 437 where it has the character, as
        // '?' where it has not, and passed to the file system unchanged.
        {"NameBeyondAscii",
         [](const std::string& r) { WriteFile(r + "/board/\xC3\xA9t\xC3\xA9.ans", "summer"); },
         " \xC3\xA9t\xC3\xA9.ans",
         {"Renaming \xC3\xA9t\xC3\xA9.ans"},
         0,
         false,
         "board/\xC3\xA9t\xC3\xA9.ans",
         false},
        {"FileOnOtherFileSystem",
         [](const std::string&) {},
         " ..\\away\\NEWS.ANS",
         {"Renaming ..\\away\\NEWS.ANS", "Rename failed: the file is on another file system"},
         1,
         false,
         "",
         true},
        {"NameBeyondTheCodePage",
         [](const std::string& r) { WriteFile(r + "/board/\xD0\x96.ans", "zhe"); },
         " \xD0\x96.ans",
         {"Renaming ?.ans"},
         0,
         false,
         "board/\xD0\x96.ans",
         false},
    };
}

class WindowsConverter : public ::testing::TestWithParam<Outcome> {};

TEST_P(WindowsConverter, ShowsTheOutcomeAndLeavesTheFilesRight) {
    const Outcome& o = GetParam();
    if (o.needsPermissions) {
        if (auto why = wine_test::PermissionsUnavailable()) GTEST_SKIP() << *why;
    }
    const std::string root = wine_test::FreshDirectory();
    fs::create_directory(root + "/board");
    fs::create_directory(root + "/other");
    o.setup(root);
    std::string away;
    if (o.otherFileSystem) {
        away = wine_test::FreshDirectoryElsewhere();
        if (away.empty()) GTEST_SKIP() << "no directory on another file system at hand (/dev/shm)";
        WriteFile(away + "/NEWS.ANS", "far away");
        fs::create_directory_symlink(away, root + "/away");
    }
    std::map<std::string, std::string> want = Tree(root);
    if (!o.renamedFrom.empty()) {
        want["board/" + kNewsFile] = want.at(o.renamedFrom);
        want.erase(o.renamedFrom);
    }

    ProgramRun run(root + "/board", Quoted(kConverter) + o.tail);
    ASSERT_EQ(run.WaitExit(), o.status) << run.Terminal().ScreenText();

    EXPECT_EQ(Tree(root), want);
    if (!away.empty()) {
        EXPECT_EQ(Tree(away).size(), 1u) << "the file stays where it was";
    }
    const ConsoleScreen screen = run.FinalScreen();
    ASSERT_EQ(screen.error, "");
    // The first two refusals clear in the colors of the start; the later screens
    // in light green, which the converter sets before it looks for a news file.
    const std::uint8_t blank = o.rows.front() == kUsage || o.rows.front() == kNotFound ? 0x07 : 0x0A;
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

INSTANTIATE_TEST_SUITE_P(Outcomes, WindowsConverter, ::testing::ValuesIn(Outcomes()),
                         [](const auto& info) { return info.param.name; });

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

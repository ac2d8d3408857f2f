// The installer from start to end on the headless console, writing to the real
// file system in a fresh current directory.
#include "installer_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "blocked_signals.h"
#include "console/headless.h"
#include "installer_runs.h"
#include "screen_diff.h"
#include "speaker_log.h"
#include "temporary_directory.h"

namespace installer {
namespace {

using console::headless::ProgramEnd;
using installer_runs::kAnswerColumn;
using installer_runs::kAnswersByPrompt;
using installer_runs::kExampleFile;
using installer_runs::kExampleKeys;
using installer_runs::kFirstPromptRow;
using installer_runs::kLabelColumn;
using installer_runs::kPromptLabels;
using installer_test::BlockedEndingSignals;
using test_support::ListDirectory;
using test_support::ReadFile;
using test_support::WriteFile;

// Runs the whole installer on `keys` and gives its exit status.
int RunInstallerWith(std::string_view keys) {
    // The keys must be in the console before RunInstaller starts, because the whole run, prompts
    // included, happens inside that one call.
    console::headless::Start(keys);
    try {
        // The status comes only from a ProgramEnd. No return follows the try, so this counts on
        // RunInstaller ending by that exception; one of another type passes through to the test.
        RunInstaller();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
}

// Holds what the last RunInstallerWith left on the screen, so read it after the run whose result
// is being checked.
const console::ScreenModel& Screen() { return console::headless::Screen(); }

// The cells from x on row y that do not carry `attribute`, as "column:attribute".
std::string CellsNotIn(const console::ScreenModel& screen, int x, int y, int length, int attribute) {
    // Stays empty when every cell matches, so callers compare with "". The attributes are printed
    // in decimal though the tests give them in hex: with x 1, length 3 and 0x03 wanted, a second
    // cell of 0x0B gives "2:11 ".
    std::string wrong;
    for (int i = 0; i < length; ++i) {
        int a = screen.At(x + i, y).attribute;
        if (a != attribute) wrong += std::to_string(x + i) + ":" + std::to_string(a) + " ";
    }
    return wrong;
}

using InstallerFlow = test_support::InTemporaryDirectory;

TEST_F(InstallerFlow, ExampleAnswersEndOnTheCompletionScreenAfterTheTone) {
    // Fatal on failure, since a run that ended otherwise leaves another screen and perhaps no file
    // to compare.
    ASSERT_EQ(RunInstallerWith(kExampleKeys), 0);

    EXPECT_EQ(ReadFile("TALVN.CFG"), kExampleFile);
    // The directory starts out fresh, so this also shows that the run leaves no temporary file
    // beside the settings.
    EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"TALVN.CFG"});

    const std::string complete = "Installation Complete...";
    for (int y = 1; y <= console::kRows; ++y) {
        for (int x = 1; x <= console::kColumns; ++x) {
            const console::Cell cell = Screen().At(x, y);
            // Also guards the index below: the text has 24 characters, so x = 24 reads
            // complete[23], the last dot, and from x = 25 on a blank is expected instead.
            bool text = y == 1 && x <= static_cast<int>(complete.size());
            ASSERT_EQ(cell.character, text ? complete[x - 1] : ' ') << "column " << x << " row " << y;
            // The text has its own color, 0x0A, while the cleared cells around it keep 0x0B.
            // ASSERT stops at the first wrong cell rather than reporting each one on the screen.
            ASSERT_EQ(cell.attribute, text ? 0x0A : 0x0B) << "column " << x << " row " << y;
        }
    }
    // One past the 24 characters of text: no line end follows them, so the cursor stays on row 1.
    EXPECT_EQ(Screen().CursorColumn(), 25);
    EXPECT_EQ(Screen().CursorRow(), 1);
    EXPECT_EQ(Screen().attribute, 0x0A);

    const auto& log = console::headless::SpeakerLog();
    // Must be an ASSERT, because the checks below read log[0], which an empty log does not have.
    ASSERT_TRUE(test_support::IsOneBeep(log, 780, 90));
    // The tone sounds on the cleared screen, before the text is written.
    EXPECT_EQ(screen_test::TextAt(log[0].screen, 1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(CellsNotIn(log[0].screen, 1, 1, 80, 0x0B), "");

    // The installer ran inside this test process, so a signal it left blocked would stay blocked
    // for the tests that follow.
    EXPECT_EQ(BlockedEndingSignals(), std::vector<int>{});
}

// The sixth answer is stored as typed even when it is a chart key: in the third case the final "1"
// stays "1", not "0;34", and in the fourth "B" stays "B". Empty answers still take a line each,
// and an answer too long for its screen row reaches the file whole.
TEST_F(InstallerFlow, FileHoldsTheAnswersMappedWhereAKeyWasTyped) {
    const std::string longAnswer = "This answer runs on past the right edge of the screen";
    const struct {
        std::string keys;
        std::string file;
    } cases[] = {
        {std::string(kExampleKeys), std::string(kExampleFile)},
        {"\r\r\r\r\r\r", "\r\n\r\n\r\n\r\n\r\n\r\n"},
        {"a\r8\rF\rG\r 1\r1\r", "0;1;32\r\n0;1;30\r\n0;1;37\r\nG\r\n 1\r\n1\r\n"},
        {"0\r10\r1 \rf\r0;1;31\rB\r", "0\r\n10\r\n1 \r\n0;1;37\r\n0;1;31\r\nB\r\n"},
        {longAnswer + "\r\r\r\r\r" + longAnswer + "\r",
         longAnswer + "\r\n\r\n\r\n\r\n\r\n" + longAnswer + "\r\n"},
        {std::string(126, 'x') + "\r\r\r\r\r\xB1\xDB\r",
         std::string(126, 'x') + "\r\n\r\n\r\n\r\n\r\n\xB1\xDB\r\n"},
    };
    // The cases share one directory, so each run replaces the file of the one before. The second
    // case's 12 bytes follow a longer file, and the exact comparison would show any old bytes left
    // at the end.
    for (const auto& c : cases) {
        EXPECT_EQ(RunInstallerWith(c.keys), 0) << c.keys;
        EXPECT_EQ(ReadFile("TALVN.CFG"), c.file) << c.keys;
    }
}

// A directory named TALVN.CFG refuses the file step, so the prompt screen stays up
// for inspection, with the run-time error report below the last answer.
TEST_F(InstallerFlow, LabelsAndAnswersStandAtTheirCellsInTheirColors) {
    std::filesystem::create_directory("TALVN.CFG");

    // All six answers are taken before the file step fails, and the exit status is the number in
    // the report, 005.
    ASSERT_EQ(RunInstallerWith(kExampleKeys), 5);

    for (std::size_t i = 0; i < kPromptLabels.size(); ++i) {
        const int row = kFirstPromptRow + static_cast<int>(i);
        const std::string label(kPromptLabels[i]), answer(kAnswersByPrompt[i]);
        const int labelLength = static_cast<int>(label.size()), answerLength = static_cast<int>(answer.size());
        EXPECT_EQ(screen_test::TextAt(Screen(), kLabelColumn, row, labelLength), label) << "row " << row;
        EXPECT_EQ(CellsNotIn(Screen(), kLabelColumn, row, labelLength, 0x03), "") << "row " << row;
        // Reads one cell past the answer to show that nothing stray follows it. The color check
        // below stops at the answer's own length.
        EXPECT_EQ(screen_test::TextAt(Screen(), kAnswerColumn, row, answerLength + 1), answer + " ") << "row " << row;
        EXPECT_EQ(CellsNotIn(Screen(), kAnswerColumn, row, answerLength, 0x0B), "") << "row " << row;
    }
    // Row 12 is the one under the sixth answer, which stands on row 11. The report has 31
    // characters; the 32nd cell must be blank.
    EXPECT_EQ(screen_test::TextAt(Screen(), 1, 12, 32), "Runtime error 005 at 0001:0000. ");
    EXPECT_EQ(CellsNotIn(Screen(), 1, 12, 31, 0x0B), "");
    // The cause stands over the start of the chart's lower separator line.
    EXPECT_EQ(screen_test::TextAt(Screen(), 1, 13, 25), "TALVN.CFG: is a directory");
    // The report takes row 12 and its cause row 13, each ended by a new line, which leaves the
    // cursor at the start of row 14.
    EXPECT_EQ(Screen().CursorRow(), 14);
    EXPECT_EQ(Screen().CursorColumn(), 1);
    // The file step comes before the tone, so a run that fails there stays silent.
    EXPECT_TRUE(console::headless::SpeakerLog().empty());
    EXPECT_TRUE(std::filesystem::is_directory("TALVN.CFG"));
    // Nothing may be left inside the directory either, such as a file written under it by mistake.
    EXPECT_TRUE(std::filesystem::is_empty("TALVN.CFG"));
}

// The directory makes the run stop with its prompts still on the screen. The answer column is 44,
// so an 80-column row has room for 37 of the 40 characters, and "lmn" goes to columns 1 to 3 of
// the next row.
TEST_F(InstallerFlow, LongAnswerWrapsAndTheNextLabelOverwritesItsRow) {
    std::filesystem::create_directory("TALVN.CFG");
    const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";

    ASSERT_EQ(RunInstallerWith(forty + "\r2\r3\r4\r5\r6\r"), 5);

    // 37 characters fill the first prompt's row from the answer column on.
    EXPECT_EQ(screen_test::TextAt(Screen(), kAnswerColumn, kFirstPromptRow, 37), forty.substr(0, 37));
    EXPECT_EQ(screen_test::TextAt(Screen(), 1, kFirstPromptRow + 1, 3), forty.substr(37));
    EXPECT_EQ(CellsNotIn(Screen(), 1, kFirstPromptRow + 1, 3, 0x0B), "");
    // The second label is drawn at its usual place on the row that the wrap reached: 20 cells of
    // label, the answer "2" and a blank. It starts to the right of "lmn", so both remain.
    EXPECT_EQ(screen_test::TextAt(Screen(), kLabelColumn, kFirstPromptRow + 1, 22), std::string(kPromptLabels[1]) + "2 ");
    EXPECT_EQ(CellsNotIn(Screen(), kLabelColumn, kFirstPromptRow + 1, 20, 0x03), "");
    // The wrap does not push later prompts down; the third still stands two rows below the first.
    EXPECT_EQ(screen_test::TextAt(Screen(), kLabelColumn, kFirstPromptRow + 2, 21), std::string(kPromptLabels[2]) + "3");
}

// The key string is split after \x06 because a hex escape takes in every hex digit that follows,
// and B is one.
TEST_F(InstallerFlow, RecallBringsBackThePreviousAnswerAsTyped) {
    std::filesystem::create_directory("TALVN.CFG");
    // Ctrl-F at the first prompt finds nothing; at the second it brings back "B",
    // not the "0;1;36" it was stored as.
    ASSERT_EQ(RunInstallerWith("\x06" "B\r\x06\r3\r4\r5\r6\r"), 5);

    // Seven cells are read so that the six characters of "0;1;36" would show if the stored form
    // were recalled. The blanks after "B" also show that the first Ctrl-F left nothing on the
    // screen.
    EXPECT_EQ(screen_test::TextAt(Screen(), kAnswerColumn, kFirstPromptRow, 7), "B      ");
    EXPECT_EQ(screen_test::TextAt(Screen(), kAnswerColumn, kFirstPromptRow + 1, 7), "B      ");
}

// Each position follows from the keys: the row is 6 plus the answers already entered, and the
// column is 44 plus the characters typed at the open prompt. Five answers and then "abc" give row
// 11, column 47.
TEST_F(InstallerFlow, EndingAtAPromptLeavesTheSettingsFileAlone) {
    const std::string kAnswersEnded = "standard input: the answers ended before the sixth";
    const struct {
        std::string keys;
        int status;
        std::string shown;  // at the cursor where the prompt waited
        int x, y;
        std::string below;  // the line under it, if any
    } cases[] = {
        {"", 100, "Runtime error 100 at 0010:0001.", 44, 6, kAnswersEnded},
        {"1\r2\r3\r4\r5\r", 100, "Runtime error 100 at 0010:0006.", 44, 11, kAnswersEnded},
        {"1\r\x03", 255, "^C", 44, 7, ""},
        {"1\r2\r3\r4\r5\rabc\x03", 255, "^C", 47, 11, ""},
    };
    for (const auto& c : cases) {
        // Written anew for each case, so that a change made by one run cannot carry over into the
        // next case's check.
        WriteFile("TALVN.CFG", "old settings\r\n");
        EXPECT_EQ(RunInstallerWith(c.keys), c.status) << c.keys;
        EXPECT_EQ(screen_test::TextAt(Screen(), c.x, c.y, static_cast<int>(c.shown.size())), c.shown) << c.keys;
        // An input that ends early adds a line of cause under the report, while a Ctrl-C shows
        // "^C" alone. The cursor thus ends two rows below the prompt or one: from row 6 to 8, or
        // from row 7 to 8.
        const int rowsBelow = c.below.empty() ? 0 : 1;
        if (rowsBelow) {
            EXPECT_EQ(screen_test::TextAt(Screen(), 1, c.y + 1, static_cast<int>(c.below.size())), c.below) << c.keys;
        }
        EXPECT_EQ(Screen().CursorRow(), c.y + 1 + rowsBelow) << c.keys;
        EXPECT_EQ(Screen().CursorColumn(), 1) << c.keys;
        EXPECT_EQ(ReadFile("TALVN.CFG"), "old settings\r\n") << c.keys;
        // Neither ending may leave a temporary file beside the untouched settings.
        EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"TALVN.CFG"}) << c.keys;
        EXPECT_TRUE(console::headless::SpeakerLog().empty()) << c.keys;
    }
}

}  // namespace
}  // namespace installer

// The real install program in a pseudo-terminal, read back by a terminal emulator
// as an operator at the keyboard would see it. PC colors show as ANSI palette
// indexes: PC 3 cyan is 6, PC 11 light cyan 14, PC 10 light green 10.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "installer_runs.h"
#include "pc_screen.h"
#include "pty_terminal.h"
#include "temporary_directory.h"

namespace {

using namespace std::chrono_literals;
using installer_runs::AtPrompt;
using installer_runs::kAnswersByPrompt;
using installer_runs::kAnswerColumn;
using installer_runs::kExampleFile;
using installer_runs::kFirstPromptRow;
using installer_runs::kLabelColumn;
using pty_terminal::Session;
using test_support::ReadFile;
using test_support::TemporaryDirectory;

constexpr auto kPatience = 30s;  // a loaded machine may be slow to draw

TEST(InstallInTerminal, AnsweredKeyByKeyItEndsOnTheCompletionLine) {
    TemporaryDirectory directory;
    pty_terminal::Options options;
    options.argv = {INSTALL_PROGRAM};
    options.cwd = directory.Path().string();
    Session s = Session::Start(options);

    for (int i = 0; i < 6; ++i) {
        const int row = kFirstPromptRow + i;
        ASSERT_TRUE(s.WaitUntil([&](const Session& t) { return AtPrompt(t, i); }, kPatience))
            << "prompt " << i + 1 << "\n" << s.ScreenText();
        EXPECT_EQ(s.Cell(kLabelColumn, row).fg, 6) << "label " << i + 1;
        // A terminal that draws the cursor in the foreground of the cell under it
        // shows it on the black blanks.
        EXPECT_TRUE(pc_screen::ForegroundShows(s.Cell(kAnswerColumn, row))) << "prompt " << i + 1;
        const std::string_view answer = kAnswersByPrompt[static_cast<std::size_t>(i)];
        for (std::size_t k = 0; k < answer.size(); ++k) {
            const int column = kAnswerColumn + static_cast<int>(k);
            const std::string key(answer.substr(k, 1));
            s.Send(key);
            auto echoed = [&](const Session& t) { return t.Cell(column, row).text == key; };
            ASSERT_TRUE(s.WaitUntil(echoed, kPatience)) << s.ScreenText();
            EXPECT_EQ(s.Cell(column, row).fg, 14) << "answer " << i + 1 << " column " << column;
        }
        s.Send("\r");
    }

    ASSERT_TRUE(s.WaitForText("Installation Complete...", kPatience)) << s.ScreenText();
    EXPECT_EQ(s.WaitExit(kPatience), 0);
    EXPECT_EQ(s.RowText(1), "Installation Complete..." + std::string(56, ' '));
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(s.RowText(row), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(s.Cell(1, 1).fg, 10);
    EXPECT_EQ(s.Cell(24, 1).fg, 10);
    EXPECT_EQ(s.Cell(1, 1).bg, 0);
    EXPECT_EQ(ReadFile(directory.Path() / "TALVN.CFG"), kExampleFile);
}

}  // namespace

// The real install program in a pseudo-terminal, read back by a terminal emulator
// as an operator at the keyboard would see it. PC colors show as ANSI palette
// indexes: PC 3 cyan is 6, PC 11 light cyan 14, PC 10 light green 10.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "pty_terminal.h"
#include "temporary_directory.h"

namespace {

using namespace std::chrono_literals;
using pty_terminal::Session;
using installer_test::ReadFile;
using installer_test::TemporaryDirectory;

constexpr auto kPatience = 30s;  // a loaded machine may be slow to draw

// The characters of `length` cells from column x of row y, blanks for empty cells.
std::string Cells(const Session& s, int x, int y, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        std::string cell = s.Cell(x + i, y).text;
        text += cell.empty() ? " " : cell;
    }
    return text;
}

TEST(InstallInTerminal, AnsweredKeyByKeyItEndsOnTheCompletionLine) {
    TemporaryDirectory directory;
    pty_terminal::Options options;
    options.argv = {INSTALL_PROGRAM};
    options.cwd = directory.Path().string();
    Session s = Session::Start(options);

    const std::vector<std::string> labels = {
        "Border Color      : ", "Date/Number Color : ", "Subject Color     : ",
        "Text Color        : ", "Prompt Color      : ", "CR Prompt         : ",
    };
    const std::vector<std::string> answers = {"1", "e", "B", "7", "0;1;31", "Example"};
    for (int i = 0; i < 6; ++i) {
        const int row = 6 + i;
        ASSERT_TRUE(s.WaitUntil(
            [&](const Session& t) {
                return Cells(t, 24, row, 20) == labels[i] && t.CursorRow() == row && t.CursorColumn() == 44;
            },
            kPatience))
            << "prompt " << i + 1 << "\n" << s.ScreenText();
        EXPECT_EQ(s.Cell(24, row).fg, 6) << "label " << i + 1;
        for (std::size_t k = 0; k < answers[i].size(); ++k) {
            const int column = 44 + static_cast<int>(k);
            const std::string key = answers[i].substr(k, 1);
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
    EXPECT_EQ(ReadFile(directory.Path() / "TALVN.CFG"),
              "0;34\r\n0;1;33\r\n0;1;36\r\n0;37\r\n0;1;31\r\nExample\r\n");
}

}  // namespace

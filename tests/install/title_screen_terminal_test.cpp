// The real installer in an 80 x 25 pseudo-terminal, read back through a terminal
// emulator: the title screen as it stands when the first question is asked.
#include <gtest/gtest.h>

#include <string>

#include "installer_runs.h"
#include "pc_screen.h"
#include "pty_terminal.h"
#include "temporary_directory.h"
#include "title_screen_layout.h"

namespace {

TEST(TitleScreenInTerminal, StandsCompleteWhenTheFirstQuestionIsAsked) {
    using installer_runs::kAnswerColumn;
    using installer_runs::kFirstPromptRow;
    using installer_runs::kLabelColumn;
    using installer_runs::kPromptLabels;
    const test_support::TemporaryDirectory directory;
    // The session's end kills and reaps the installer, which still waits for input.
    pty_terminal::Options options;
    options.argv = {INSTALL_PROGRAM};
    options.cwd = directory.Path().string();
    auto terminal = pty_terminal::Session::Start(options);
    // The first label shows and the cursor waits after it.
    const auto firstPrompt = [](const pty_terminal::Session& t) { return installer_runs::AtPrompt(t, 0); };
    ASSERT_TRUE(terminal.WaitUntil(firstPrompt)) << terminal.ScreenText();
    terminal.Settle();

    screen_test::Cells want = screen_test::TitleScreen();
    screen_test::Text(want, kLabelColumn, kFirstPromptRow, kPromptLabels[0], 0x03);
    EXPECT_EQ(pc_screen::ScreenDifference(terminal.Shown(), want, false), "") << terminal.ScreenText();
    EXPECT_EQ(terminal.CursorColumn(), kAnswerColumn);
    EXPECT_EQ(terminal.CursorRow(), kFirstPromptRow);
}

}  // namespace

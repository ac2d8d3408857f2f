// The real installer in an 80 x 25 pseudo-terminal, read back through a terminal
// emulator: the title screen as it stands when the first question is asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/cp437.h"
#include "installer_runs.h"
#include "pty_terminal.h"
#include "temporary_directory.h"
#include "title_screen_layout.h"

namespace {

// The ANSI palette index of a PC color: the PC numbers blue, green, red as bits
// 0, 1, 2 and ANSI the other way round; the bright half is +8 in both.
int AnsiColor(int pc) {
    constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[pc & 7] + (pc & 8);
}

// The first few cells where the terminal differs from `want`. A blank shows
// only its background, so its foreground is not compared.
std::string Differences(const pty_terminal::Session& terminal, const screen_test::Cells& want) {
    std::string out;
    int differing = 0;
    for (int i = 0; i < console::kCellCount; ++i) {
        const int x = i % console::kColumns + 1, y = i / console::kColumns + 1;
        const console::Cell cell = want[i];
        const pty_terminal::CellView got = terminal.Cell(x, y);
        std::string glyph;
        console::AppendGlyphUtf8(glyph, cell.character);
        const bool blank = cell.character == 0x20;
        const int fg = AnsiColor(cell.attribute & 0x0F), bg = AnsiColor((cell.attribute >> 4) & 0x07);
        const bool same = (got.text == glyph || (blank && got.text.empty())) && got.bg == bg &&
                          (blank || got.fg == fg);
        if (same || ++differing > 12) continue;
        char line[160];
        std::snprintf(line, sizeof line, "  %d,%d: got \"%s\" fg %d bg %d, want \"%s\" fg %d bg %d\n", x, y,
                      got.text.c_str(), got.fg, got.bg, glyph.c_str(), fg, bg);
        out += line;
    }
    if (differing > 12) out += "  ... " + std::to_string(differing - 12) + " more\n";
    return out;
}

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
    EXPECT_EQ(Differences(terminal, want), "") << terminal.ScreenText();
    EXPECT_EQ(terminal.CursorColumn(), kAnswerColumn);
    EXPECT_EQ(terminal.CursorRow(), kFirstPromptRow);
}

}  // namespace

// The installer at terminals of other encodings, read back as they would show it:
// a code page 437 BBS terminal (the run told so by ORVANE_CHARSET) and a terminal
// of an ISO-8859-1 locale, each against the same run at a UTF-8 terminal, screen by
// screen; ansilove, an ANSI art renderer we did not write, as a second reader; and
// the keys such terminals send.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "cp437_terminal.h"
#include "encoded_screens.h"
#include "installer_runs.h"
#include "pty_terminal.h"
#include "shell_command.h"
#include "temporary_directory.h"
#include "title_screen_layout.h"

namespace {

using namespace std::chrono_literals;
using encoded_screens::Snapshot;
using installer_runs::AtPrompt;
using installer_runs::kAnswerColumn;
using installer_runs::kAnswersByPrompt;
using installer_runs::kFirstPromptRow;
using pty_terminal::Session;
using test_support::ReadFile;
using test_support::TemporaryDirectory;

constexpr auto kPatience = 30s;

struct Terminal {
    std::vector<std::string> env;
    std::function<std::string(std::string_view)> charset;  // empty: UTF-8
};

Terminal Utf8Terminal() { return {{"ORVANE_CHARSET", "LANG=C.UTF-8", "LC_ALL"}, {}}; }
Terminal Cp437Terminal() {
    return {{"ORVANE_CHARSET=cp437", "LANG=C.UTF-8", "LC_ALL"}, cp437_terminal::AsCp437Terminal};
}

Session Start(const Terminal& terminal, const TemporaryDirectory& directory) {
    pty_terminal::Options options;
    options.argv = {INSTALL_PROGRAM};
    options.cwd = directory.Path().string();
    options.env = terminal.env;
    options.terminalCharset = terminal.charset;
    return Session::Start(options);
}

// The example run, answered key by key: a snapshot at each prompt, after each
// answer is typed, and of the completion screen; every byte the run sent.
struct AnsweredRun {
    std::vector<Snapshot> screens;
    std::string output;
    std::string settings;
};

AnsweredRun AnswerEveryPrompt(const Terminal& terminal) {
    TemporaryDirectory directory;
    Session s = Start(terminal, directory);
    AnsweredRun run;
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(s.WaitUntil([&](const Session& t) { return AtPrompt(t, i); }, kPatience))
            << "prompt " << i + 1 << "\n" << s.ScreenText();
        s.Settle(100ms);
        run.screens.push_back(encoded_screens::Take(s));
        const std::string_view answer = kAnswersByPrompt[static_cast<std::size_t>(i)];
        s.Send(answer);
        const int column = kAnswerColumn + static_cast<int>(answer.size());
        EXPECT_TRUE(s.WaitUntil([&](const Session& t) { return t.CursorColumn() == column; }, kPatience));
        s.Settle(100ms);
        run.screens.push_back(encoded_screens::Take(s));
        s.Send("\r");
    }
    EXPECT_EQ(s.WaitExit(kPatience), 0);
    run.screens.push_back(encoded_screens::Take(s));
    run.output = s.Output();
    run.settings = ReadFile(directory.Path() / "TALVN.CFG");
    return run;
}

TEST(InstallerEncodings, Cp437TerminalShowsEveryScreenCellForCell) {
    const AnsweredRun utf8 = AnswerEveryPrompt(Utf8Terminal());
    const AnsweredRun cp437 = AnswerEveryPrompt(Cp437Terminal());
    ASSERT_EQ(utf8.screens.size(), cp437.screens.size());
    for (std::size_t i = 0; i < utf8.screens.size(); ++i) {
        EXPECT_EQ(encoded_screens::Cp437Difference(utf8.screens[i], cp437.screens[i]), "") << "screen " << i;
    }
    EXPECT_EQ(cp437.settings, installer_runs::kExampleFile);
    EXPECT_EQ(cp437_terminal::StrayBytes(cp437.output, false), "");
    // One byte a glyph: the title screen's 550 glyphs beyond ASCII do not cost 2-3 bytes each.
    EXPECT_LT(cp437.output.size(), utf8.output.size());
}

TEST(InstallerEncodings, Latin1LocaleGetsNoByteAbove0x7FAndTheSameLayout) {
    TemporaryDirectory locales;
    std::string why;
    const auto env = encoded_screens::Latin1Locale(locales.Path().string(), why);
    if (!env) GTEST_SKIP() << why;
    const AnsweredRun utf8 = AnswerEveryPrompt(Utf8Terminal());
    const AnsweredRun latin1 = AnswerEveryPrompt({*env, encoded_screens::AsLatin1Terminal});
    ASSERT_EQ(utf8.screens.size(), latin1.screens.size());
    for (std::size_t i = 0; i < utf8.screens.size(); ++i) {
        EXPECT_EQ(encoded_screens::AsciiOnlyDifference(utf8.screens[i], latin1.screens[i]), "") << "screen " << i;
    }
    EXPECT_EQ(cp437_terminal::StrayBytes(latin1.output, true), "");
    EXPECT_EQ(latin1.settings, installer_runs::kExampleFile);
}

// The title screen written from its cells in the plainest ANSI-BBS form: every
// cell positioned, in a full SGR, as the byte a code page 437 terminal is sent.
std::string AnsiFromCells(const screen_test::Cells& cells) {
    std::string out;
    for (int y = 1; y <= 25; ++y) {
        out += "\x1b[" + std::to_string(y) + ";1H";
        for (int x = 1; x <= 80; ++x) {
            const console::Cell cell = cells[static_cast<std::size_t>((y - 1) * 80 + x - 1)];
            const int fg = cell.attribute & 0x0F, bg = (cell.attribute >> 4) & 7;
            constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
            out += "\x1b[0;" + std::string(fg >= 8 ? "1;" : "") + std::to_string(30 + kAnsi[fg & 7]) + ";" +
                   std::to_string(40 + kAnsi[bg]) + ((cell.attribute & 0x80) != 0 ? ";5m" : "m");
            out += cp437_terminal::SentForByte(cell.character);
        }
    }
    return out;
}

// ansilove's picture of an ANSI file; both pictures end on the same blank at row 25
// so that they are the same height (ansilove sizes the picture by the rows written).
std::string Picture(const std::filesystem::path& directory, const std::string& name, std::string ansi) {
    ansi += "\x1b[25;1H\x1b[0m ";
    const std::filesystem::path in = directory / (name + ".ans"), out = directory / (name + ".png");
    test_support::WriteFile(in, ansi);
    const auto result = test_support::RunCommand("ansilove -q -o " + test_support::ShellQuoted(out.string()) + " " +
                                                 test_support::ShellQuoted(in.string()) + " 2>&1");
    EXPECT_EQ(result.status, 0) << result.output;
    return ReadFile(out);
}

TEST(InstallerEncodings, AnsiloveDrawsTheTitleScreenAsItsCells) {
    if (test_support::RunCommand("command -v ansilove").status != 0) {
        GTEST_SKIP() << "ansilove is not installed (.ci/run installs it)";
    }
    TemporaryDirectory directory;
    Session s = Start(Cp437Terminal(), directory);
    ASSERT_TRUE(s.WaitUntil([](const Session& t) { return AtPrompt(t, 0); }, kPatience)) << s.ScreenText();
    s.Settle();
    // Up to the first prompt: the title screen, the first label and the cursor after it.
    const std::string sent = s.Output();

    screen_test::Cells want = screen_test::TitleScreen();
    screen_test::Text(want, installer_runs::kLabelColumn, kFirstPromptRow, installer_runs::kPromptLabels[0], 0x03);
    const std::string fromRun = Picture(directory.Path(), "run", sent);
    const std::string fromCells = Picture(directory.Path(), "cells", AnsiFromCells(want));
    ASSERT_FALSE(fromRun.empty());
    EXPECT_TRUE(fromRun == fromCells) << "the pictures differ (" << fromRun.size() << " and " << fromCells.size()
                                      << " bytes of PNG)";
}

// Keys from a code page 437 terminal are its bytes: C3 89 is two characters (not
// the UTF-8 of one), each byte 0x80-0xFF is stored as typed, and the editing keys
// and Ctrl-C work as at any terminal.
TEST(InstallerEncodings, Cp437KeysAreStoredAsTyped) {
    TemporaryDirectory directory;
    Session s = Start(Cp437Terminal(), directory);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(s.WaitUntil([&](const Session& t) { return AtPrompt(t, i); }, kPatience)) << s.ScreenText();
        s.Send(std::string(kAnswersByPrompt[static_cast<std::size_t>(i)]) + "\r");
    }
    ASSERT_TRUE(s.WaitUntil([](const Session& t) { return AtPrompt(t, 5); }, kPatience)) << s.ScreenText();
    // Typed: C3 89, a wrong byte taken back with Backspace (DEL), then 0x82 0xFF 0xB0.
    s.Send("\xC3\x89x\x7F\x82\xFF\xB0");
    const int row = kFirstPromptRow + 5;
    ASSERT_TRUE(s.WaitUntil([&](const Session& t) { return t.CursorColumn() == kAnswerColumn + 5; }, kPatience))
        << s.ScreenText();
    s.Settle(100ms);
    const auto& glyphs = cp437_terminal::Glyphs();
    EXPECT_EQ(installer_runs::Cells(s, kAnswerColumn, row, 5), glyphs[0xC3] + glyphs[0x89] + glyphs[0x82] + " " + glyphs[0xB0]);
    s.Send("\r");
    ASSERT_EQ(s.WaitExit(kPatience), 0) << s.ScreenText();
    const std::string file = ReadFile(directory.Path() / "TALVN.CFG");
    EXPECT_EQ(file.substr(file.rfind("\r\n", file.size() - 3) + 2), "\xC3\x89\x82\xFF\xB0\r\n");
}

TEST(InstallerEncodings, Cp437CtrlCEndsTheRunAsAnywhere) {
    TemporaryDirectory directory;
    Session s = Start(Cp437Terminal(), directory);
    ASSERT_TRUE(s.WaitUntil([](const Session& t) { return AtPrompt(t, 0); }, kPatience)) << s.ScreenText();
    s.Send("\xC3\x03");
    EXPECT_EQ(s.WaitExit(kPatience), 255);
    EXPECT_TRUE(s.WaitForText("^C", 1s)) << s.ScreenText();
    EXPECT_FALSE(std::filesystem::exists(directory.Path() / "TALVN.CFG"));
}

// Keys at an ISO-8859-1 terminal are that locale's bytes: E9 is e acute, stored as
// code page 437's 0x82 and shown as its ASCII form; a C1 byte is no character.
TEST(InstallerEncodings, Latin1KeysAreStoredAsTheirCodePage437Characters) {
    TemporaryDirectory locales;
    std::string why;
    const auto env = encoded_screens::Latin1Locale(locales.Path().string(), why);
    if (!env) GTEST_SKIP() << why;
    TemporaryDirectory directory;
    Session s = Start({*env, encoded_screens::AsLatin1Terminal}, directory);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(s.WaitUntil([&](const Session& t) { return AtPrompt(t, i); }, kPatience)) << s.ScreenText();
        s.Send(std::string(kAnswersByPrompt[static_cast<std::size_t>(i)]) + "\r");
    }
    ASSERT_TRUE(s.WaitUntil([](const Session& t) { return AtPrompt(t, 5); }, kPatience)) << s.ScreenText();
    s.Send("Caf\xE9\x85\xC4");
    ASSERT_TRUE(s.WaitUntil([&](const Session& t) { return t.CursorColumn() == kAnswerColumn + 5; }, kPatience))
        << s.ScreenText();
    s.Settle(100ms);
    EXPECT_EQ(installer_runs::Cells(s, kAnswerColumn, kFirstPromptRow + 5, 5), "CafeA");
    s.Send("\r");
    ASSERT_EQ(s.WaitExit(kPatience), 0) << s.ScreenText();
    const std::string file = ReadFile(directory.Path() / "TALVN.CFG");
    EXPECT_EQ(file.substr(file.rfind("\r\n", file.size() - 3) + 2), "Caf\x82\x8E\r\n");
    EXPECT_EQ(cp437_terminal::StrayBytes(s.Output(), true), "");
}

}  // namespace

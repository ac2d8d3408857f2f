// Keys typed at a real terminal: the probe in a pseudo-terminal, its screen read
// back by libvterm.
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "pty_terminal.h"
#include "temporary_directory.h"

namespace {

using namespace std::chrono_literals;
using pty_terminal::Session;

// Starts the probe and waits for its "ready" on row 1: from then on the terminal is
// the program's. It reads keys once `release` exists ("/" always does).
Session StartProbe(const std::string& release = "/", const std::string& then = "") {
    pty_terminal::Options options;
    options.argv = {READ_LINE_PROBE, release};
    if (!then.empty()) options.argv.push_back(then);
    Session s = Session::Start(options);
    EXPECT_TRUE(s.WaitForText("ready")) << s.ScreenText();
    return s;
}

bool Blank(const Session& s, int column, int row) {
    std::string text = s.Cell(column, row).text;
    return text.empty() || text == " ";
}

// Light cyan, PC color 11, is the terminal's bright cyan.
constexpr int kLightCyan = 14;

TEST(TerminalKeys, TypedKeysEchoInTheirCellsAndColor) {
    Session s = StartProbe();
    s.Send("ab\x1b[Dc");  // the arrow leaves nothing in the line
    ASSERT_TRUE(s.WaitForText("abc")) << s.ScreenText();
    for (int column = 1; column <= 3; ++column) {
        EXPECT_EQ(s.Cell(column, 2).text, std::string(1, "abc"[column - 1])) << column;
        EXPECT_EQ(s.Cell(column, 2).fg, kLightCyan) << column;
    }
    EXPECT_EQ(s.CursorColumn(), 4);

    // Over a slow link an arrow's bytes arrive apart: a few milliseconds, well
    // inside the wait that tells a lone Esc, still make one key.
    s.Send("\x1b");
    std::this_thread::sleep_for(5ms);
    s.Send("[Dd");
    ASSERT_TRUE(s.WaitForText("abcd")) << s.ScreenText();
    EXPECT_EQ(s.RowText(2).substr(0, 5), "abcd ") << s.ScreenText();
    EXPECT_EQ(s.CursorColumn(), 5);

    s.Send("\x7f");
    ASSERT_TRUE(s.WaitUntil([](const Session& t) { return Blank(t, 4, 2) && t.CursorColumn() == 4; }))
        << s.ScreenText();

    // A lone Esc acts once the short wait is over, without a key after it.
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitUntil([](const Session& t) { return Blank(t, 1, 2) && t.CursorColumn() == 1; }, 2s))
        << s.ScreenText();
    EXPECT_TRUE(Blank(s, 2, 2));
    EXPECT_TRUE(Blank(s, 3, 2));

    s.Send("\xC3\xA9\xE2\x96\x92\r");
    ASSERT_TRUE(s.WaitForText("<é▒>")) << s.ScreenText();
    EXPECT_EQ(s.RowText(2).substr(0, 6), "é▒ ");
    EXPECT_EQ(s.Cell(1, 3).fg, kLightCyan);
}

// From start to end the input terminal is raw: no echo, no line editing, no
// signals or flow control from keys, CR kept; output processing untouched.
TEST(TerminalKeys, InputIsRawWhileTheProgramRuns) {
    Session s = StartProbe();
    s.Send("x");
    ASSERT_TRUE(s.WaitForText("x")) << s.ScreenText();
    const pty_terminal::TerminalModes& before = s.InitialTerminalSettings();
    const pty_terminal::TerminalModes now = s.TerminalSettings();
    ASSERT_NE(before.c_lflag, 0u) << before;
    EXPECT_EQ(now.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u) << now;
    EXPECT_EQ(now.c_iflag & (IXON | ICRNL | INLCR | IGNCR | ISTRIP), 0u) << now;
    EXPECT_EQ(now.c_oflag, before.c_oflag) << "before: " << before << "\nnow:    " << now;
}

TEST(TerminalKeys, CtrlBreakEndsWith255AndRestoresTheTerminal) {
    struct Case {
        const char* name;
        bool bySignal;  // SIGINT from outside instead of the Ctrl-C key
    };
    for (const Case& c : {Case{"ctrl-c key", false}, Case{"sigint", true}}) {
        Session s = StartProbe();
        s.Send("ab");
        ASSERT_TRUE(s.WaitForText("ab")) << c.name << "\n" << s.ScreenText();
        if (c.bySignal) {
            s.Signal(SIGINT);
        } else {
            s.Send("\x03");
        }
        EXPECT_EQ(s.WaitExit(), 255) << c.name;
        EXPECT_EQ(s.RowText(2).substr(0, 5), "ab^C ") << c.name << "\n" << s.ScreenText();
        EXPECT_EQ(s.TerminalSettings(), s.InitialTerminalSettings()) << c.name;
    }
}

// Keys typed while the program is busy before its first read are not shown by
// the terminal; the read takes them and echoes them where the line goes.
TEST(TerminalKeys, KeysTypedAheadNeverEchoByThemselves) {
    // Made before the session, so the probe is gone before the directory is; it is
    // removed however the test ends.
    const test_support::TemporaryDirectory directory;
    const std::filesystem::path release = directory.Path() / "release";
    Session s = StartProbe(release.string());
    s.Send("abc\r");
    s.Settle();
    EXPECT_EQ(s.ScreenText().find("abc"), std::string::npos) << s.ScreenText();

    test_support::WriteFile(release, "\n");
    ASSERT_TRUE(s.WaitForText("<abc>")) << s.ScreenText();
    EXPECT_EQ(s.RowText(2).substr(0, 4), "abc ") << s.ScreenText();
    EXPECT_EQ(s.Cell(1, 2).fg, kLightCyan);
}

// Keys typed while no prompt reads are taken in by the first text write after the
// wait; they are kept, in order, for the prompt after it, which gets them whole.
TEST(TerminalKeys, KeysTakenInByATextWriteReachTheNextPrompt) {
    const test_support::TemporaryDirectory directory;
    const std::filesystem::path release = directory.Path() / "release";
    Session s = StartProbe(release.string(), "write");
    s.Send("abc\r");
    s.Settle();

    test_support::WriteFile(release, "\n");
    ASSERT_TRUE(s.WaitForText("<abc>")) << s.ScreenText();
    EXPECT_EQ(s.RowText(2).substr(0, 9), "released ") << s.ScreenText();
    EXPECT_EQ(s.RowText(3).substr(0, 4), "abc ") << s.ScreenText();
}

// A terminal that goes away ends the program; it neither hangs nor spins.
TEST(TerminalKeys, TerminalGoneEndsTheProgram) {
    Session s = StartProbe();
    s.Send("ab");
    ASSERT_TRUE(s.WaitForText("ab")) << s.ScreenText();
    s.CloseTerminal();
    std::optional<int> status = s.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(*status == 128 + SIGHUP || *status == 100) << *status;
}

}  // namespace

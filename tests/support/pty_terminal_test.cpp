/*
 * Runs short /bin/sh scripts in a pseudo-terminal through Session and compares the emulated
 * screen, raw output, exit status and line settings with exact values. Scripts that end by
 * themselves are checked after WaitExit, which has by then fed all their output to the screen;
 * scripts that loop print "ready" first, and the test waits for that word before it acts on them.
 * The last tests start no program: they feed bytes straight to a Screen and compare its cells,
 * pen, cursor and scroll count.
 */
#include "pty_terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <stdexcept>
#include <string>

namespace {

using pty_terminal::CellView;
using pty_terminal::Screen;
using pty_terminal::Session;

// Leaves the size at its default, so the tests below count on 25 rows of 80 columns.
Session Shell(const std::string& script) {
    pty_terminal::Options options;
    options.argv = {"/bin/sh", "-c", script};
    return Session::Start(options);
}

TEST(PtyTerminal, ColoredTextLandsInItsCellsWithPaletteIndexes) {
    // No waiting for the text: WaitExit alone must leave all output on screen.
    Session s = Shell(R"(printf '\033[2;3H\033[31mA\033[94mB\033[44mC\033[5mD\033[0mE')");
    ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();

    struct Expected {
        int column;
        const char* text;
        int fg, bg;
        bool blink;
    };
    // The script starts at row 2, column 3. SGR 31 gives palette index 1, 94 gives 12 (8 + 4, the
    // bright half) and 44 gives background 4; -1 stands for the default color, which 0 restores
    // before E.
    for (const Expected& e : {Expected{3, "A", 1, -1, false}, Expected{4, "B", 12, -1, false},
                              Expected{5, "C", 12, 4, false}, Expected{6, "D", 12, 4, true},
                              Expected{7, "E", -1, -1, false}}) {
        pty_terminal::CellView cell = s.Cell(e.column, 2);
        EXPECT_EQ(cell.text, e.text) << "column " << e.column;
        EXPECT_EQ(cell.fg, e.fg) << "column " << e.column;
        EXPECT_EQ(cell.bg, e.bg) << "column " << e.column;
        EXPECT_EQ(cell.blink, e.blink) << "column " << e.column;
        EXPECT_EQ(cell.fg_default, e.fg < 0) << "column " << e.column;
        EXPECT_EQ(cell.bg_default, e.bg < 0) << "column " << e.column;
    }
    // The exact shade is left open: it is enough that the red byte (bits 16 to 23) exceeds the
    // blue one (bits 0 to 7).
    pty_terminal::CellView red = s.Cell(3, 2);
    EXPECT_GT(red.fg_rgb >> 16, red.fg_rgb & 0xFF) << std::hex << red.fg_rgb;
    EXPECT_NE(s.Cell(5, 2).bg_rgb, s.Cell(7, 2).bg_rgb);

    // A cell never written has empty text, while RowText shows it as a blank: 2 blanks, 5 letters
    // and 73 blanks make 80.
    EXPECT_EQ(s.Cell(1, 1).text, "");
    EXPECT_EQ(s.RowText(2), "  ABCDE" + std::string(73, ' '));
    EXPECT_NE(s.Output().find("\033[31mA"), std::string::npos);
    // One past the last column.
    EXPECT_THROW(s.Cell(81, 1), std::out_of_range);
}

TEST(PtyTerminal, CursorAndBellsAreTracked) {
    Session s = Shell(R"(printf '\a\a\033[5;10H\033[?25l'; exit 3)");
    ASSERT_EQ(s.WaitExit(), 3);
    EXPECT_EQ(s.CursorColumn(), 10);
    EXPECT_EQ(s.CursorRow(), 5);
    EXPECT_FALSE(s.CursorVisible());
    EXPECT_EQ(s.BellCount(), 2);
}

TEST(PtyTerminal, CharactersSplitBetweenReadsArriveWhole) {
    // The pauses put each piece of the two characters in a read of its own.
    Session s = Shell(R"(printf 'a\303'; sleep 0.2; printf '\266\342\226'; sleep 0.2; printf '\240b')");
    ASSERT_EQ(s.WaitExit(), 0);
    // The first read ends after C3, the second brings B6 and then E2 96, the third A0: U+00F6 and
    // U+25A0. The row holds 4 characters and 76 blanks, counted in columns, not bytes.
    EXPECT_EQ(s.RowText(1), "a\u00F6\u25A0b" + std::string(76, ' '));
}

TEST(PtyTerminal, ExitStatusIsTheCodeOr128PlusTheSignal) {
    struct Case {
        const char* script;
        int status;
    };
    // The last script signals its own shell, so SIGTERM (15) comes back as 143.
    for (const Case& c : {Case{"exit 0", 0}, Case{"exit 7", 7}, Case{"kill -TERM $$", 128 + SIGTERM}}) {
        Session s = Shell(c.script);
        EXPECT_EQ(s.WaitExit(), c.status) << c.script;
    }
    Session running = Shell("sleep 30");
    // Running out of time is no end: the same session can be signalled and waited for again.
    EXPECT_EQ(running.WaitExit(std::chrono::milliseconds(50)), std::nullopt);
    running.Signal(SIGKILL);
    EXPECT_EQ(running.WaitExit(), 128 + SIGKILL);
}

TEST(PtyTerminal, InputReachesTheProgramThroughTheTerminal) {
    Session s = Shell(R"(read line; echo "got:$line")");
    // Enter sends a carriage return; the terminal's input settings turn it into the newline that
    // ends the shell's read.
    s.Send("hello\r");
    ASSERT_TRUE(s.WaitForText("got:hello")) << s.ScreenText();
    EXPECT_EQ(s.RowText(1).substr(0, 5), "hello");  // echoed by the line discipline
    EXPECT_EQ(s.WaitExit(), 0);
}

TEST(PtyTerminal, EnvironmentAndDirectoryArePassedOn) {
    std::string dir = "/";  // not where the tests run
    pty_terminal::Options options;
    // ${HOME-unset} prints "unset" only if HOME is absent, not if it is merely empty. The sh
    // delimiter is needed because the script itself contains a parenthesis followed by a quote.
    options.argv = {"/bin/sh", "-c", R"sh(printf '%s|%s|%s|%s' "$TERM" "$ADDED" "${HOME-unset}" "$(pwd)")sh"};
    options.cwd = dir;
    options.env = {"ADDED=yes", "HOME"};
    Session s = Session::Start(options);
    ASSERT_EQ(s.WaitExit(), 0);
    // Output() holds the bytes after the terminal's output processing; with no newline printed,
    // there is no added carriage return to allow for.
    EXPECT_EQ(s.Output(), "xterm-256color|yes|unset|" + dir);
}

TEST(PtyTerminal, StartThrowsWhenTheProgramCannotRun) {
    pty_terminal::Options options;
    options.argv = {"/nonexistent/program"};
    EXPECT_THROW(Session::Start(options), std::system_error);
    // This program exists, so only the directory can make the start fail.
    options.argv = {"/bin/true"};
    options.cwd = "/nonexistent/directory";
    EXPECT_THROW(Session::Start(options), std::system_error);
}

TEST(PtyTerminal, TerminalSettingsShowWhatTheProgramLeftBehind) {
    struct Case {
        const char* script;
        tcflag_t echo_after;  // the ECHO bit left behind
    };
    for (const Case& c : {Case{"true", ECHO}, Case{"stty -echo", 0}}) {
        Session s = Shell(c.script);
        ASSERT_EQ(s.WaitExit(), 0) << c.script;
        const pty_terminal::TerminalModes& before = s.InitialTerminalSettings();
        // With echo off from the start, "stty -echo" would change nothing and the second case
        // would prove nothing.
        ASSERT_NE(before.c_lflag & ECHO, 0u) << before;
        // Exactly the one flag changes, read after the program has gone.
        pty_terminal::TerminalModes expected = before;
        // Clears ECHO, then puts back the bit the case expects: the script "true" gives the
        // initial settings again, "stty -echo" the same ones without ECHO.
        expected.c_lflag = (before.c_lflag & ~tcflag_t{ECHO}) | c.echo_after;
        EXPECT_EQ(s.TerminalSettings(), expected) << c.script << "\nbefore: " << before;
        EXPECT_EQ(s.TerminalSettings() != before, c.echo_after == 0) << c.script;
    }
}

TEST(PtyTerminal, TerminalSettingsReadOnlyWhileTheTerminalIsOpen) {
    // "ready" comes after stty, so seeing it means the new settings are in force; the loop keeps
    // the program alive until the terminal closes.
    Session s = Shell("stty -icanon; echo ready; while :; do sleep 0.05; done");
    ASSERT_TRUE(s.WaitForText("ready"));
    pty_terminal::TerminalModes now = s.TerminalSettings();
    EXPECT_EQ(now.c_lflag & ICANON, 0u) << now;
    // A failure message names the flags set and every control character.
    std::string text = pty_terminal::Describe(now);
    EXPECT_NE(text.find("lflag 0x"), std::string::npos) << text;
    EXPECT_NE(text.find(" ECHO"), std::string::npos) << text;
    EXPECT_EQ(text.find("ICANON"), std::string::npos) << text;
    EXPECT_NE(text.find("; cc 03:"), std::string::npos) << text;  // VINTR is Ctrl-C
    s.CloseTerminal();
    EXPECT_THROW(s.TerminalSettings(), std::logic_error);
}

TEST(PtyTerminal, ResizeSendsSigwinchAndResizesTheScreen) {
    // The shell runs a trap only once its foreground command has ended, so the short sleeps keep
    // the answer prompt. Resizing before "ready" could come before the trap is set.
    Session s = Shell("trap 'stty size' WINCH; echo ready; while :; do sleep 0.05; done");
    ASSERT_TRUE(s.WaitForText("ready"));
    s.Resize(30, 100);
    EXPECT_TRUE(s.WaitForText("30 100")) << s.ScreenText();
    EXPECT_EQ(s.Rows(), 30);
    // Row 30 did not exist in the 25 rows at the start; it is blank, so its bytes equal its
    // columns.
    EXPECT_EQ(s.RowText(30).size(), 100u);
}

TEST(PtyTerminal, CloseTerminalHangsUpTheProgram) {
    Session s = Shell("echo ready; while :; do sleep 0.05; done");
    ASSERT_TRUE(s.WaitForText("ready"));
    s.CloseTerminal();
    // The shell sets no trap for SIGHUP (1) and dies of it: 129.
    EXPECT_EQ(s.WaitExit(), 128 + SIGHUP);
    EXPECT_NE(s.RowText(1).find("ready"), std::string::npos);  // the last screen stays readable
}

// The emulator's screen on its own, fed bytes directly.
TEST(TerminalScreen, FedDirectlyItHoldsSplitCharactersAndCountsWhatScrollsOff) {
    Screen screen(3, 10);
    screen.Feed("a\xC3");
    EXPECT_EQ(screen.RowText(1), "a" + std::string(9, ' '));  // half a character shows nothing yet
    // B6 completes the character begun in the last feed. Four lines on three rows then push the
    // first one off the top.
    screen.Feed("\xB6\r\nb\r\nc\r\nd");
    EXPECT_EQ(screen.ScreenText(), "b         \nc         \nd         \n");
    EXPECT_EQ(screen.LinesScrolledOff(), 1);
    EXPECT_EQ(screen.CursorColumn(), 2);
    EXPECT_EQ(screen.CursorRow(), 3);
    screen.Feed("\x1b[6n");  // the cursor position report, a real terminal's answer
    // The answer gives row before column, and taking it empties the store, so the second call
    // returns nothing.
    EXPECT_EQ(screen.TakeAnswers(), "\x1b[3;2R");
    EXPECT_EQ(screen.TakeAnswers(), "");
}

TEST(TerminalScreen, PenIsWhatTheNextCharacterIsDrawnIn) {
    Screen screen(2, 10);
    CellView plain = screen.Pen();
    EXPECT_TRUE(plain.fg_default && plain.bg_default);
    EXPECT_FALSE(plain.blink || plain.bold || plain.reverse);

    // 5, 1 and 7 switch on blink, bold and reverse. Reverse does not swap the reported colors: the
    // foreground stays 3 and the background 4.
    screen.Feed("\x1b[5;1;7;33;44m");
    CellView pen = screen.Pen();
    EXPECT_EQ(pen.fg, 3);
    EXPECT_EQ(pen.bg, 4);
    EXPECT_TRUE(pen.blink && pen.bold && pen.reverse);

    // The leading 0 drops the earlier attributes and background; 170, 85, 0 is AA 55 00 in hex.
    screen.Feed("\x1b[0;38;2;170;85;0mx");
    pen = screen.Pen();
    EXPECT_TRUE(pen.FgDirect());
    EXPECT_EQ(pen.fg_rgb, 0xAA5500u);
    EXPECT_TRUE(pen.bg_default);
    CellView x = screen.Cell(1, 1);
    EXPECT_TRUE(x.FgDirect());
    EXPECT_EQ(x.fg_rgb, 0xAA5500u);
    EXPECT_EQ(x.width, 1);
    EXPECT_FALSE(x.blink || x.bold || x.reverse);
}

}  // namespace

// The quirks played on top of libvterm, each against the plain emulator, with the
// sequences split between feeds as a pty read may split them.
TEST(TerminalScreen, QuirksWrapAtOnceAndEraseInTheTerminalsOwnColors) {
    Screen plain(3, 10), wrapping(3, 10, {.wrapsAtOnce = true});
    for (Screen* screen : {&plain, &wrapping}) screen->Feed("\x1b[1;1");
    for (Screen* screen : {&plain, &wrapping}) screen->Feed("0Ha");
    // xterm's way: the cursor waits in the last column for the next character.
    EXPECT_EQ(plain.CursorColumn(), 10);
    EXPECT_EQ(plain.CursorRow(), 1);
    EXPECT_EQ(wrapping.CursorColumn(), 1);
    EXPECT_EQ(wrapping.CursorRow(), 2);
    // In the bottom right corner, wrapping at once scrolls the screen; the plain emulator scrolls
    // nothing until another character comes.
    for (Screen* screen : {&plain, &wrapping}) screen->Feed("\x1b[3;10Hb");
    EXPECT_EQ(plain.LinesScrolledOff(), 0);
    EXPECT_EQ(wrapping.LinesScrolledOff(), 1);
    // Autowrap off: a character in the last column stays there.
    wrapping.Feed("\x1b[?7");
    wrapping.Feed("l\x1b[2;10Hc");
    EXPECT_EQ(wrapping.CursorColumn(), 10);
    EXPECT_EQ(wrapping.CursorRow(), 2);
    EXPECT_EQ(wrapping.LinesScrolledOff(), 1);

    // The erase leaves the terminal's own background; the pen stays red after it.
    Screen noBce(3, 10, {.erasesInOwnColors = true});
    // The split falls inside the erase sequence, so the quirk must recognize it across two feeds.
    for (Screen* screen : {&plain, &noBce}) screen->Feed("\x1b[41m\x1b[2");
    for (Screen* screen : {&plain, &noBce}) screen->Feed("J\x1b[Hx");
    EXPECT_EQ(plain.Cell(5, 3).bg, 1);
    EXPECT_TRUE(noBce.Cell(5, 3).bg_default);
    // Drawn after the erase without a new color sequence, x shows that the red pen survived.
    EXPECT_EQ(noBce.Cell(1, 1).bg, 1);
    EXPECT_EQ(noBce.CursorColumn(), 2);
}

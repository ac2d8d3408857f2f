#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"

namespace console {
namespace {

constexpr Attribute kEcho = 0x1E;  // yellow on blue

// Reads lines until the input ends.
std::vector<std::string> ReadAll() {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = ReadLine()) lines.push_back(*line);
    return lines;
}

// Compares the screen with `rows` from the top: '_' is a blank the echo wrote
// (an erase), any other character is that character in the echo's attribute, and
// cells past a row's text, or below the rows, are untouched.
void ExpectScreen(const std::vector<std::string>& rows, const char* name) {
    const ScreenModel& screen = headless::Screen();
    for (int y = 1; y <= kRows; ++y) {
        const std::string row = y <= static_cast<int>(rows.size()) ? rows[y - 1] : "";
        for (int x = 1; x <= kColumns; ++x) {
            Cell expected;  // untouched: a blank in 0x07
            if (x <= static_cast<int>(row.size())) {
                char c = row[x - 1];
                expected = Cell{static_cast<std::uint8_t>(c == '_' ? ' ' : c), kEcho};
            }
            const Cell& got = screen.At(x, y);
            EXPECT_EQ(got, expected) << name << ": cell " << x << "," << y << " holds '"
                                     << char(got.character) << "' in " << int(got.attribute);
        }
    }
}

struct LineCase {
    const char* name;
    std::vector<std::string> bursts;  // each followed by the short wait running out
    std::vector<std::string> lines;   // what the reads return until the input ends
    std::vector<std::string> screen;  // see ExpectScreen
    int cursorColumn, cursorRow;
};

TEST(ReadLine, KeyScripts) {
    const std::string a126(126, 'a'), w81(81, 'w'), w79(79, 'w');
    const LineCase cases[] = {
        {"plain line", {"hello\r"}, {"hello"}, {"hello"}, 1, 2},
        {"several lines", {"one\rtwo\r"}, {"one", "two"}, {"one", "two"}, 1, 3},
        {"empty line", {"\r"}, {""}, {}, 1, 2},
        {"backspace and ctrl-s erase one", {"abcd\x7f\x13x\r"}, {"abx"}, {"abx_"}, 1, 2},
        {"erase on an empty line", {"\x08\x13" "a\r"}, {"a"}, {"a"}, 1, 2},
        {"esc erases all", {"abc\x1b", "d\r"}, {"d"}, {"d__"}, 1, 2},
        {"ctrl-a erases all", {"abc\x01" "d\r"}, {"d"}, {"d__"}, 1, 2},
        {"first read recalls nothing", {"\x06\x04z\r"}, {"z"}, {"z"}, 1, 2},
        {"recall after a longer line", {"abcdef\r", "xy\x06\r"}, {"abcdef", "xycdef"},
         {"abcdef", "xycdef"}, 1, 3},
        {"recall stops at the shorter line's end", {"abcdef\r", "xy\r", "\x06\r"},
         {"abcdef", "xy", "xy"}, {"abcdef", "xy", "xy"}, 1, 4},
        {"recall reaches an older line past a shorter one", {"abcdef\r", "xyz\r", "abcde\x06\r"},
         {"abcdef", "xyz", "abcdef"}, {"abcdef", "xyz", "abcdef"}, 1, 4},
        {"ctrl-d recalls one", {"abc\r", "\x04\x04\r"}, {"abc", "ab"}, {"abc", "ab"}, 1, 3},
        {"recall brings erased text back", {"hello\x7f\x7f\x7f\x06\r"}, {"hello"}, {"hello"}, 1, 2},
        {"recall over a typed-over line", {"abcdef\r", "XY\x1b", "\x06\r"}, {"abcdef", "XYcdef"},
         {"abcdef", "XYcdef"}, 1, 3},
        {"126 characters at most", {a126 + "bcd\r"}, {a126}, {a126.substr(0, 80), a126.substr(80)}, 1, 3},
        {"recall of a full line", {a126 + "\r", "\x06\x04\r"}, {a126, a126},
         {a126.substr(0, 80), a126.substr(80), a126.substr(0, 80), a126.substr(80)}, 1, 5},
        {"ignored keys", {"a\x1b[A\x1b[D\x1bOP\x1b[15~\x1bx\x09\x1a\x02\x0b" "b\x1b]0;t\x07" "c\r"}, {"abc"},
         {"abc"}, 1, 2},
        {"pasted text", {"\x1b[200~one\rtwo\x1b[201~\r"}, {"one", "two"}, {"one", "two"}, 1, 3},
        {"erase over the row boundary", {w81 + "\x7f\x7f\r"}, {w79}, {w79 + "_", "_"}, 1, 2},
        {"code page 437 characters", {"\xC3\xA9\xE2\x96\x92\x82\r"}, {"\x82\xB1\x82"}, {"\x82\xB1\x82"}, 1, 2},
        {"cr lf and lf", {"a\r\nb\n"}, {"a", "b"}, {"a", "b"}, 1, 3},
        {"last line without its end", {"abc"}, {"abc"}, {"abc"}, 1, 2},
        {"input ends with nothing typed", {""}, {}, {}, 1, 1},
        {"input ends after an erase", {"ab\x7f\x7f"}, {}, {"__"}, 1, 1},
    };
    for (const LineCase& c : cases) {
        headless::Start();
        for (const std::string& burst : c.bursts) headless::AddKeys(burst);
        SetForeground(14);
        SetBackground(1);
        EXPECT_EQ(ReadAll(), c.lines) << c.name;
        ExpectScreen(c.screen, c.name);
        EXPECT_EQ(headless::Screen().CursorColumn(), c.cursorColumn) << c.name;
        EXPECT_EQ(headless::Screen().CursorRow(), c.cursorRow) << c.name;
    }
}

// The echo goes on like WriteText: wrapping after column 80 and scrolling at the
// bottom, and Enter scrolls once more.
TEST(ReadLine, EchoScrollsAtTheBottom) {
    headless::Start("0123456789\r");
    SetForeground(14);
    SetBackground(1);
    MoveCursor(75, 25);
    EXPECT_EQ(ReadLine(), "0123456789");
    const ScreenModel& screen = headless::Screen();
    EXPECT_EQ(screen.At(75, 23), (Cell{'0', kEcho}));
    EXPECT_EQ(screen.At(80, 23), (Cell{'5', kEcho}));
    EXPECT_EQ(screen.At(1, 24), (Cell{'6', kEcho}));
    EXPECT_EQ(screen.At(4, 24), (Cell{'9', kEcho}));
    EXPECT_EQ(screen.At(1, 25), (Cell{' ', kEcho}));  // the new rows are blank in the attribute
    EXPECT_EQ(screen.CursorColumn(), 1);
    EXPECT_EQ(screen.CursorRow(), 25);
}

TEST(ReadLine, CtrlCEndsTheProgram) {
    for (const char* keys : {"ab\x03" "cd\r", "ab\x1b[1\x03"}) {
        headless::Start(keys);
        SetForeground(14);
        SetBackground(1);
        try {
            ReadLine();
            ADD_FAILURE() << "ReadLine returned";
        } catch (const headless::ProgramEnd& end) {
            EXPECT_EQ(end.status, 255);
        }
        ExpectScreen({"ab^C"}, testing::PrintToString(std::string(keys)).c_str());
        EXPECT_EQ(headless::Screen().CursorColumn(), 1);
        EXPECT_EQ(headless::Screen().CursorRow(), 2);
    }
}

// A new headless run starts with an empty line buffer, as a new program does.
TEST(ReadLine, HeadlessStartForgetsThePreviousLine) {
    headless::Start("abc\r");
    EXPECT_EQ(ReadLine(), "abc");
    headless::Start("\x06\r");
    EXPECT_EQ(ReadLine(), "");
}

}  // namespace
}  // namespace console

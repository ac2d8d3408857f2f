/*
 * Checks the screen model by calling its functions on a fresh ScreenModel and reading back cells,
 * cursor and attribute, then checks the headless console built around such a model. Coordinates
 * are 1-based columns and rows, while the raw cursor field is a 0-based offset into the cells.
 * Model tests hold their own state; the headless ones go through shared console state, so they
 * call Start first.
 */
#include "console/screen_model.h"

#include <gtest/gtest.h>

#include <string>

#include "console/headless.h"
#include "screen_diff.h"
#include "speaker_log.h"

namespace console {
namespace {

TEST(ScreenModel, AttributeArithmetic) {
    struct Case {
        Attribute start;
        int fg, bg;  // -1: not set
        Attribute expected;
    } cases[] = {
        {0x07, 14, -1, 0x0E},
        {0x9F, 3, -1, 0x13},   // the foreground step drops blink
        {0x9F, -1, 2, 0xAF},   // the background step keeps it
        {0x00, 15, 1, 0x1F},
        {0x4E, -1, 0, 0x0E},
        {0x07, 0x1E, -1, 0x0E},  // only the foreground bits of fg are used
        {0x07, -1, 0x0F, 0x77},  // only the background bits of bg are used
    };
    for (const Case& c : cases) {
        ScreenModel m;
        m.attribute = c.start;
        // Setting the foreground keeps only the background bits: 0x9F with 3 gives 0x10 | 3 =
        // 0x13. Setting the background keeps blink and foreground: 0x9F with 2 gives 0x8F | 0x20 =
        // 0xAF.
        if (c.fg >= 0) ModelSetForeground(m, static_cast<std::uint8_t>(c.fg));
        if (c.bg >= 0) ModelSetBackground(m, static_cast<std::uint8_t>(c.bg));
        EXPECT_EQ(m.attribute, c.expected) << "start " << int(c.start) << " fg " << c.fg << " bg " << c.bg;
    }
}

TEST(ScreenModel, MoveCursorOutOfRangeDoesNotMove) {
    struct Case {
        int x, y;
        int column, row;
    } cases[] = {
        {1, 1, 1, 1}, {80, 25, 80, 25}, {0, 5, 10, 5}, {81, 5, 10, 5},
        {10, 0, 10, 5}, {10, 26, 10, 5}, {255, 255, 10, 5},
    };
    for (const Case& c : cases) {
        ScreenModel m;
        // Starting away from the edges tells a refused move from a clamped one: 0,5 must leave
        // 10,5, where clamping would give 1,5.
        ModelMoveCursor(m, 10, 5);
        ModelMoveCursor(m, static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y));
        EXPECT_EQ(m.CursorColumn(), c.column) << c.x << "," << c.y;
        EXPECT_EQ(m.CursorRow(), c.row) << c.x << "," << c.y;
    }
}

TEST(ScreenModel, WriteTextWrapsAtOnceAfterColumn80) {
    ScreenModel m;
    ModelMoveCursor(m, 78, 3);
    // The three characters fill columns 78 to 80, and the cursor must already be at 1,4 before
    // another one arrives.
    ModelWriteText(m, "abc");
    EXPECT_EQ(m.At(78, 3).character, 'a');
    EXPECT_EQ(m.At(80, 3).character, 'c');
    EXPECT_EQ(m.CursorColumn(), 1);
    EXPECT_EQ(m.CursorRow(), 4);
    ModelWriteText(m, "d");
    EXPECT_EQ(m.At(1, 4).character, 'd');
}

TEST(ScreenModel, WritingTheLastCellScrollsWithABlankRowInTheCurrentAttribute) {
    ScreenModel m;
    ModelMoveCursor(m, 1, 1);
    ModelWriteText(m, "top");
    ModelMoveCursor(m, 1, 2);
    ModelWriteText(m, "second");
    // Changed only after the text is written, so the blank row's color can come from nothing but
    // the attribute current at the scroll.
    m.attribute = 0x4E;
    ModelMoveCursor(m, 80, 25);
    ModelWriteText(m, "z");
    EXPECT_EQ(screen_test::TextAt(m, 1, 1, 6), "second");
    EXPECT_EQ(m.At(80, 24).character, 'z');
    for (int x = 1; x <= kColumns; ++x) EXPECT_EQ(m.At(x, 25), (Cell{0x20, 0x4E}));
    EXPECT_EQ(m.CursorColumn(), 1);
    EXPECT_EQ(m.CursorRow(), 25);
}

TEST(ScreenModel, NewLineGoesToColumn1OfTheNextRowAndScrollsAtTheBottom) {
    ScreenModel m;
    ModelMoveCursor(m, 40, 10);
    ModelNewLine(m);
    // Row 11, column 1 as an offset: (11 - 1) * 80 + 0 = 800.
    EXPECT_EQ(m.cursor, 10 * kColumns);
    ModelMoveCursor(m, 5, 25);
    ModelWriteText(m, "x");
    ModelNewLine(m);
    EXPECT_EQ(m.CursorRow(), 25);
    EXPECT_EQ(m.CursorColumn(), 1);
    EXPECT_EQ(m.At(5, 24).character, 'x');
}

TEST(ScreenModel, FullRowThenNewLineLeavesAnEmptyRow) {
    ScreenModel m;
    ModelWriteText(m, std::string(80, '#'));
    EXPECT_EQ(m.CursorRow(), 2);
    // The full row has already wrapped to row 2, so this moves on to row 3 and row 2 stays empty.
    ModelNewLine(m);
    EXPECT_EQ(m.CursorRow(), 3);
}

TEST(ScreenModel, ClearScreenUsesTheCurrentAttributeAndHomesTheCursor) {
    ScreenModel m;
    m.attribute = 0x0B;
    ModelMoveCursor(m, 30, 12);
    ModelClearScreen(m);
    for (const Cell& c : m.cells) EXPECT_EQ(c, (Cell{0x20, 0x0B}));
    EXPECT_EQ(m.cursor, 0);
}

TEST(ScreenModel, PutCellLeavesCursorAndAttributeAlone) {
    ScreenModel m;
    ModelMoveCursor(m, 7, 7);
    m.attribute = 0x1F;
    ModelPutCell(m, 80, 25, Cell{0x01, 0xAE});
    // Counted row by row, 0,1 would be offset -1 and 1,26 offset 2000, one past the last cell.
    ModelPutCell(m, 0, 1, Cell{'x', 0x00});   // outside the screen: nothing
    ModelPutCell(m, 1, 26, Cell{'x', 0x00});
    EXPECT_EQ(m.At(80, 25), (Cell{0x01, 0xAE}));
    EXPECT_EQ(m.At(1, 1), Cell{});
    EXPECT_EQ(m.CursorColumn(), 7);
    EXPECT_EQ(m.CursorRow(), 7);
    EXPECT_EQ(m.attribute, 0x1F);
}

TEST(HeadlessConsole, StartsAtLightGrayOnBlackAndRecordsBeeps) {
    headless::Start();
    EXPECT_EQ(headless::Screen().attribute, 0x07);
    WriteLine("hi");
    Beep(780, 90);
    Tone(18);  // too low to sound
    const auto& log = headless::SpeakerLog();
    // Fatal on failure, because the next line reads log[0].
    ASSERT_TRUE(test_support::IsOneBeep(log, 780, 90));
    EXPECT_EQ(log[0].screen.At(1, 1).character, 'h');
    EXPECT_EQ(headless::Screen().CursorRow(), 2);
}

TEST(HeadlessConsole, EndProgramThrowsTheStatus) {
    headless::Start();
    try {
        EndProgram(7);
        // Without this, a return from EndProgram would skip the catch and the test would pass.
        FAIL() << "EndProgram returned";
    } catch (const headless::ProgramEnd& end) {
        EXPECT_EQ(end.status, 7);
    }
}

}  // namespace
}  // namespace console

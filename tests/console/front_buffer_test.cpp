// The diff every display takes its changes from, and where the program's text ends:
// both only within what the display can show.
#include "front_buffer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "console/cp437.h"

namespace console {
namespace {

// The blanks written out for speed are exactly the characters the screen draws as
// a blank.
TEST(FrontBuffer, BlankGlyphsAreTheCharactersDrawnAsABlank) {
    for (int c = 0; c < 256; ++c) {
        const auto character = static_cast<std::uint8_t>(c);
        EXPECT_EQ(BlankGlyph(character), Cp437Glyph(character) == U' ') << c;
    }
}

TEST(FrontBuffer, TakesTheChangedCellsInReadingOrderWithinTheDisplay) {
    FrontBuffer front{};
    ScreenModel model;
    model.cells[0 * kColumns + 5] = Cell{'a', 0x07};
    model.cells[1 * kColumns + 2] = Cell{'b', 0x07};
    model.cells[1 * kColumns + 1] = Cell{0x20, 0x1F};  // a blank in another color changes
    model.cells[2 * kColumns + 7] = Cell{0x00, 0x07};  // a blank glyph as it was shown does not
    model.cells[0 * kColumns + 60] = Cell{'c', 0x07};  // beyond the display's 40 columns
    model.cells[10 * kColumns + 0] = Cell{'d', 0x07};  // beyond its 10 rows

    std::vector<std::pair<int, int>> taken;
    TakeChanges(front, model, 40, 10, [&](int x, int y) { taken.emplace_back(x, y); });
    EXPECT_EQ(taken, (std::vector<std::pair<int, int>>{{5, 0}, {1, 1}, {2, 1}}));
    EXPECT_EQ(front[1 * kColumns + 1], (Cell{0x20, 0x1F}));
    EXPECT_EQ(front[0 * kColumns + 60], Cell{});

    taken.clear();
    TakeChanges(front, model, 40, 10, [&](int x, int y) { taken.emplace_back(x, y); });
    EXPECT_TRUE(taken.empty()) << "taken twice";
}

struct LowestCase {
    const char* what;
    int x, y;  // 0-based; -1: the model stays blank
    Cell cell;
    int columns, rows;
    int lowest;
};

TEST(FrontBuffer, LowestUsedRowIsTheLowestShownRowHoldingMoreThanBlanksOnBlack) {
    const LowestCase cases[] = {
        {"a blank screen", -1, -1, Cell{}, kColumns, kRows, -1},
        {"text", 3, 9, Cell{'x', 0x07}, kColumns, kRows, 9},
        {"a blank on blue", 79, 24, Cell{0x20, 0x10}, kColumns, kRows, 24},
        {"a blank glyph on black, blinking", 0, 12, Cell{0x00, 0x8F}, kColumns, kRows, -1},
        {"below the display's rows", 0, 24, Cell{'x', 0x07}, kColumns, 24, -1},
        {"right of the display's columns", 70, 5, Cell{'x', 0x07}, 60, kRows, -1},
    };
    for (const LowestCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenModel model;
        if (c.x >= 0) model.cells[c.y * kColumns + c.x] = c.cell;
        EXPECT_EQ(LowestUsedRow(model, c.columns, c.rows), c.lowest);
    }
}

}  // namespace
}  // namespace console

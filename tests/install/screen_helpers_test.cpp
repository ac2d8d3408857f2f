/*
 * Drives the positioned text helpers on a headless console with inputs at their limits: zero
 * counts, empty texts, columns and rows off the screen, and runs that end on column 80. The loop
 * prepares the screen anew for each case, runs its steps, and compares every cell with a grid
 * built from the expected texts, then the cursor and the current attribute.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

#include "console/headless.h"
#include "screen_helpers.h"
#include "screen_diff.h"

namespace {

using console::Attribute;

// Columns and rows count from 1, and a text runs on past the end of its row: "abcabc" from column
// 78 of row 3 ends on column 3 of row 4.
struct Written {
    int x, y;
    std::string_view text;
};

// Each case starts on a screen of light gray on red blanks with the cursor at
// column 10, row 5, runs its steps, and then holds the texts in `written`, in the
// attribute `textAttribute`, over blanks in `blankAttribute`, with the cursor at
// column, row.
TEST(ScreenHelpers, EdgeCases) {
    struct Case {
        const char* name;
        std::function<void()> steps;
        std::vector<Written> written;
        int column, row;
        // 0x47 is what SetColors(7, 4) gives: background 4 in the high digit, foreground 7 in the
        // low one.
        Attribute textAttribute = 0x47;
        Attribute blankAttribute = 0x47;
    };
    const std::string_view block = "\xDB";
    // A named string, because Written keeps only a view and the characters must outlive the table.
    const std::string row80(80, '\xDB');
    const Case cases[] = {
        {"RepeatAt with n = 0 only moves", [] { installer::RepeatAt(30, 7, 0, "x"); }, {}, 30, 7},
        {"RepeatAt fills row 1 without scrolling", [&] { installer::RepeatAt(1, 1, 80, block); },
         {{1, 1, row80}}, 1, 2},
        {"RepeatAt fills row 2 without scrolling", [&] { installer::RepeatAt(1, 2, 80, block); },
         {{1, 2, row80}}, 1, 3},
        {"RepeatAt repeats a longer text", [] { installer::RepeatAt(78, 3, 2, "abc"); },
         {{78, 3, "abcabc"}}, 4, 4},
        {"WriteAt with column 0 writes at the cursor", [] { installer::WriteAt(0, 3, "Hi"); },
         {{10, 5, "Hi"}}, 12, 5},
        {"WriteLineAt with column 81 writes at the cursor", [] { installer::WriteLineAt(81, 3, "Hi"); },
         {{10, 5, "Hi"}}, 1, 6},
        {"RepeatAt with row 26 writes at the cursor", [] { installer::RepeatAt(5, 26, 2, "ab"); },
         {{10, 5, "abab"}}, 14, 5},
        {"WriteAt with an empty text only moves", [] { installer::WriteAt(20, 8, ""); }, {}, 20, 8},
        {"RepeatAt with an empty text only moves", [] { installer::RepeatAt(20, 8, 5, ""); }, {}, 20, 8},
        {"WriteLineAt with an empty text moves to the next row", [] { installer::WriteLineAt(20, 8, ""); },
         {}, 1, 9},
        {"SetColors sets both colors",
         [] {
             installer::SetColors(14, 2);
             installer::WriteAt(3, 3, "Hi");
         },
         {{3, 3, "Hi"}}, 5, 3, 0x2E},
        {"after ClearToBlack text is black on black",
         [] {
             // Black text over black blanks shows that the clear changes the current attribute as
             // well as the cells.
             installer::ClearToBlack();
             installer::WriteAt(3, 3, "Hi");
         },
         {{3, 3, "Hi"}}, 5, 3, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        console::headless::Start();
        installer::SetColors(7, 4);
        console::ClearScreen();
        console::MoveCursor(10, 5);
        c.steps();

        screen_test::Cells want;
        want.fill({0x20, c.blankAttribute});
        for (const Written& w : c.written) screen_test::Text(want, w.x, w.y, w.text, c.textAttribute);
        const console::ScreenModel& screen = console::headless::Screen();
        EXPECT_EQ(screen_test::Differences(screen.cells, want), "") << c.name;
        EXPECT_EQ(screen.CursorColumn(), c.column) << c.name;
        EXPECT_EQ(screen.CursorRow(), c.row) << c.name;
        // Checked even where nothing was written: moving or writing must not change the current
        // colors.
        EXPECT_EQ(screen.attribute, c.textAttribute) << c.name;
    }
}

}  // namespace

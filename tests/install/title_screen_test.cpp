#include "title_screen.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "console/headless.h"
#include "screen_helpers.h"
#include "screen_image.h"
#include "title_screen_layout.h"

namespace {

TEST(TitleScreen, DrawsEveryCellOfTheFinishedScreen) {
    console::headless::Start();
    installer::ClearToBlack();
    installer::DrawTitleScreen();
    const console::ScreenModel& screen = console::headless::Screen();
    EXPECT_EQ(screen_test::Differences(screen.cells, screen_test::TitleScreen()), "");
    EXPECT_EQ(screen.CursorColumn(), 1);
    EXPECT_EQ(screen.CursorRow(), 2);
    EXPECT_EQ(screen.attribute, 0x1F);
}

// Walks the chart code by code: the last code ends exactly on byte 374, and the
// 25 next-line codes take the line start from row 4 to row 29.
TEST(TitleScreen, ColorChartImageEndsOnACodeBoundary) {
    std::size_t at = 0;
    int nextLines = 0;
    std::size_t lastCell = 0;  // the byte after the last code that stores a cell
    while (at < installer::ColorChartImage.size()) {
        const std::uint8_t b = installer::ColorChartImage[at];
        const std::size_t length = b == 0x19 ? 2 : b == 0x1A ? 3 : 1;
        if (b == 0x18) ++nextLines;
        if (b == 0x19 || b == 0x1A || b >= 0x20) lastCell = at + length;
        at += length;
    }
    EXPECT_EQ(at, 374u);
    EXPECT_EQ(4 + nextLines, 29);
    EXPECT_EQ(installer::ColorChartImage.size() - lastCell, 9u) << "next-line codes after the last cell";
}

}  // namespace

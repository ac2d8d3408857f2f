/*
 * Feeds short byte sequences to the screen image decoder and checks the cells that result on a
 * headless screen. A byte is a character to store, a color code, a step to the next line, or the
 * start of a run, and the cases pin down what happens at row ends, past the last cell and where
 * the input stops early. Whole-screen comparisons start from a copy of the prefilled screen, over
 * which Expected lays the intended stores, so a stray cell shows as clearly as a missing one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "console/headless.h"
#include "screen_helpers.h"
#include "screen_image.h"
#include "screen_diff.h"

namespace {

using console::Attribute;
using Bytes = std::vector<std::uint8_t>;

// `text` written `times` times in a row from column x, row y, as the decoder stores it.
struct Store {
    int x, y;
    std::string_view text;
    Attribute attribute;
    // Repeats the whole text, so that 256 blanks can be given as one blank and a number.
    int times = 1;
};

// A screen of light gray on red blanks, so that every cell the decoder stores,
// blanks in black included, shows against what it leaves alone.
void StartOnFilledScreen() {
    // The colors come before the clear because ClearScreen fills with the current attribute, here
    // 0x47, which none of the images below stores.
    console::headless::Start();
    installer::SetColors(7, 4);
    console::ClearScreen();
}

// Works on one running index, so a text passes from column 80 to the next row by itself. A case
// may list only cells on the screen, since at() throws past the last one: a run from column 70 of
// row 25 is given as 11 cells.
screen_test::Cells Expected(const screen_test::Cells& before, const std::vector<Store>& stores) {
    screen_test::Cells cells = before;
    for (const Store& s : stores) {
        int at = screen_test::Index(s.x, s.y);
        for (int t = 0; t < s.times; ++t)
            for (char c : s.text) cells.at(at++) = {static_cast<std::uint8_t>(c), s.attribute};
    }
    return cells;
}

TEST(DecodeScreenImage, StoresTheCellsOfEachCode) {
    struct Case {
        const char* name;
        int x, y;
        Bytes image;
        // Counts image bytes, operands included: 2 of {'A', 0x19, 0x05} ends before the run's
        // length, so only the 'A' is stored.
        int count;  // -1: the whole image
        // Laid down in order, a later store covering an earlier one. From row 24, 256 blanks fill
        // the 160 cells left; the first 0x18 then puts 'B' in row 25 over one of them, and the
        // second leads to row 26, where 'C' is dropped.
        std::vector<Store> stores;
    };
    // A run's length byte is one less than its cells: 0x1A 0x63 'A' stores 100. An attribute has
    // blink in the top bit, background in the next three and foreground in the low four, so 0x1B,
    // 0x0C, 0x17 give 0x80 + 0x0C + 0x70 = 0xFC, and a following 0x10 clears the background alone,
    // leaving 0x8C.
    const Case cases[] = {
        {"a count of 0 stores nothing", 1, 1, {'A', 'B'}, 0, {}},
        {"a character before any color code is black on black", 5, 3, {'A'}, -1, {{5, 3, "A", 0x00}}},
        {"characters run on from column 80 to column 1 of the next row", 79, 1, {0x0E, 'A', 'B', 'C'}, -1,
         {{79, 1, "AB", 0x0E}, {1, 2, "C", 0x0E}}},
        {"0x19 0x00 is one blank", 10, 10, {0x0E, 0x19, 0x00, 'x'}, -1, {{10, 10, " x", 0x0E}}},
        {"0x19 0xFF is 256 blanks", 1, 3, {0x19, 0xFF, 'x'}, -1, {{1, 3, " ", 0x00, 256}, {17, 6, "x", 0x00}}},
        {"a character run stores a control byte as a character", 2, 2, {0x09, 0x1A, 0x00, 0x01, 0x1A, 0x02, 0x18},
         -1, {{2, 2, "\x01\x18\x18\x18", 0x09}}},
        {"color codes leave the blink bit alone", 1, 1, {0x1B, 0x12, 0x0E, 'A'}, -1, {{1, 1, "A", 0xAE}}},
        {"a background code keeps foreground and blink", 1, 1, {0x1B, 0x0C, 0x17, 'A', 0x10, 'B'}, -1,
         {{1, 1, "A", 0xFC}, {2, 1, "B", 0x8C}}},
        {"two blink toggles cancel out", 1, 1, {0x1B, 0x12, 0x1B, 0x0E, 'A'}, -1, {{1, 1, "A", 0x2E}}},
        {"a next line goes below the line start, not the output position", 4, 4,
         {0x0F, 0x1A, 0x63, 'A', 0x18, 'B'}, -1, {{4, 4, "A", 0x0F, 100}, {4, 5, "B", 0x0F}}},
        {"two next lines skip a row", 4, 4, {'A', 0x18, 0x18, 'B'}, -1, {{4, 4, "A", 0x00}, {4, 6, "B", 0x00}}},
        {"0x1C-0x1F change nothing", 4, 4, {0x0E, 0x1C, 0x1D, 0x1E, 0x1F, 'A'}, -1, {{4, 4, "A", 0x0E}}},
        {"a run past the last cell stores nothing off the screen", 70, 25, {0x1A, 0xFF, 'Z'}, -1,
         {{70, 25, "Z", 0x00, 11}}},
        {"next lines still count from where cells off the screen would be", 1, 24,
         {0x19, 0xFF, 0x18, 'B', 0x18, 'C'}, -1, {{1, 24, " ", 0x00, 160}, {1, 25, "B", 0x00}}},
        {"a next line below the screen stores nothing", 1, 25, {0x18, 'A', 0x19, 0x10}, -1, {}},
        {"a count ending after 0x19 stops there", 1, 1, {'A', 0x19, 0x05}, 2, {{1, 1, "A", 0x00}}},
        {"a count ending after 0x1A stops there", 1, 1, {'A', 0x1A, 0x05}, 2, {{1, 1, "A", 0x00}}},
        {"a count ending after 0x1A and n stops there", 1, 1, {'A', 0x1A, 0x05, 'Q'}, 3, {{1, 1, "A", 0x00}}},
    };
    for (const Case& c : cases) {
        StartOnFilledScreen();
        // A copy, not a reference, since the decoder is about to change these cells.
        const screen_test::Cells before = console::headless::Screen().cells;
        const auto count = static_cast<std::uint16_t>(c.count < 0 ? c.image.size() : c.count);
        installer::DecodeScreenImage(c.image, static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y),
                                     count);
        EXPECT_EQ(screen_test::Differences(console::headless::Screen().cells, Expected(before, c.stores)), "")
            << c.name;
    }
}

TEST(DecodeScreenImage, EachCallStartsBlackOnBlack) {
    StartOnFilledScreen();
    const screen_test::Cells before = console::headless::Screen().cells;
    // Ends with blink, background 3 and foreground 10, 0xBA; colors kept between calls would give
    // the second call's 'B' that attribute instead of 0x00.
    const Bytes first{0x1B, 0x13, 0x0A, 'A'};
    const Bytes second{'B'};
    installer::DecodeScreenImage(first, 1, 1, 4);
    installer::DecodeScreenImage(second, 2, 1, 1);
    EXPECT_EQ(screen_test::Differences(console::headless::Screen().cells,
                                       Expected(before, {{1, 1, "A", 0xBA}, {2, 1, "B", 0x00}})),
              "");
}

TEST(DecodeScreenImage, LeavesCursorAndColorsAsTheyWere) {
    StartOnFilledScreen();
    installer::SetColors(14, 5);
    console::MoveCursor(33, 17);
    // Its colors come to 0xAE and its next lines lead from row 16 to row 18, so a decoder working
    // through the console's own cursor and colors would disturb both.
    const Bytes image{0x1B, 0x12, 0x0E, 'A', 0x18, 0x19, 0x20, 0x1A, 0x03, 0x41, 0x18, 'B'};
    installer::DecodeScreenImage(image, 1, 16, static_cast<std::uint16_t>(image.size()));
    const console::ScreenModel& screen = console::headless::Screen();
    EXPECT_EQ(screen.CursorColumn(), 33);
    EXPECT_EQ(screen.CursorRow(), 17);
    EXPECT_EQ(screen.attribute, 0x5E);
}

// The bytes after the count would store cells of their own and finish the cut-off
// run; none of them may show.
TEST(DecodeScreenImage, ReadsNothingPastTheCount) {
    const Bytes buffer{'A', 'B', 0x1A, 0xFF, 'X', 'Y'};
    const std::vector<Store> justAB{{1, 1, "AB", 0x00}};

    StartOnFilledScreen();
    const screen_test::Cells before = console::headless::Screen().cells;
    installer::DecodeScreenImage(buffer, 1, 1, 2);
    EXPECT_EQ(screen_test::Differences(console::headless::Screen().cells, Expected(before, justAB)), "")
        << "count 2 of a longer span";

    // Filled anew, because the "AB" left by the first call would let the second pass without
    // drawing anything.
    StartOnFilledScreen();
    // The shorter of count and span decides. The run after "AB" is really in the buffer, so
    // reading on would show as 256 cells of 'X'.
    installer::DecodeScreenImage(std::span(buffer).first(2), 1, 1, 6);
    EXPECT_EQ(screen_test::Differences(console::headless::Screen().cells, Expected(before, justAB)), "")
        << "count 6 of a span of 2";
}

// Heap buffers of exactly count bytes: under AddressSanitizer a read of one byte
// more stops the test.
TEST(DecodeScreenImage, StaysInsideAnExactlySizedBuffer) {
    const Bytes images[] = {
        {'A', 0x1A, 0x02, 'Z'},  // ends on a run's last operand
        {'A', 0x19, 0x02},       // ends on a blank run's operand
        {'A', 0x1A, 0x02},       // cut off before the run's character
        {'A', 0x19},             // cut off before the run's length
    };
    for (const Bytes& image : images) {
        auto heap = std::make_unique<std::uint8_t[]>(image.size());
        std::copy(image.begin(), image.end(), heap.get());
        StartOnFilledScreen();
        installer::DecodeScreenImage(std::span(heap.get(), image.size()), 1, 1,
                                     static_cast<std::uint16_t>(image.size()));
        // The complete part before the cut-off must still be drawn.
        EXPECT_EQ(console::headless::Screen().At(1, 1), (console::Cell{'A', 0x00}));
    }
}

// A caller's own sink gets every cell, and the console's screen none: the decoder
// draws nowhere but where it is told.
std::vector<std::pair<int, console::Cell>> sunk;
// Records cells in the order they arrive, in a vector outside the function that the test clears
// before use.
void Sink(std::uint8_t x, std::uint8_t y, console::Cell cell) { sunk.emplace_back(screen_test::Index(x, y), cell); }

TEST(DecodeScreenImage, DrawsIntoTheSinkItIsGiven) {
    StartOnFilledScreen();
    const screen_test::Cells before = console::headless::Screen().cells;
    sunk.clear();
    // 'A' goes to column 80 of row 24, 0x18 leads to column 80 of row 25, and 0x19 0x01 asks for
    // two blanks where one cell is left. The sink must not be called for the other.
    const Bytes image{0x0E, 0x1E, 'A', 0x18, 0x19, 0x01};
    installer::DecodeScreenImage(image, 80, 24, static_cast<std::uint16_t>(image.size()), Sink);
    EXPECT_EQ(screen_test::Differences(console::headless::Screen().cells, before), "");
    const std::vector<std::pair<int, console::Cell>> want{{screen_test::Index(80, 24), {'A', 0x0E}},
                                                          {screen_test::Index(80, 25), {0x20, 0x0E}}};
    EXPECT_EQ(sunk, want) << "the run's second blank is off the screen";
}

}  // namespace

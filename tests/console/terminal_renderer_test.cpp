// The renderer's bytes fed straight into libvterm: what the emulator shows must be
// the model, cell for cell, whatever the model holds and however it changed.
#include "terminal_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "console/screen_model.h"
#include "pc_screen.h"
#include "terminal_screen.h"

namespace console::terminal_renderer {
namespace {

using pc_screen::Colors;
using pty_terminal::Screen;

// Every cell of the model that fits the terminal, with its glyph, colors and blink
// and nothing else (no bold, no reverse video); the cursor where the model's is.
testing::AssertionResult Shows(const Screen& screen, const ScreenModel& model, Colors colors) {
    if (std::string difference = pc_screen::ScreenDifference(screen, model.cells, colors, pc_screen::OwnColors::Of(model)); !difference.empty()) {
        return testing::AssertionFailure() << "cells differ:\n" << difference;
    }
    int visibleColumns = std::min(screen.Columns(), kColumns), visibleRows = std::min(screen.Rows(), kRows);
    int cursorX = model.cursor % kColumns, cursorY = model.cursor / kColumns;
    bool cursorOnTerminal = cursorX < visibleColumns && cursorY < visibleRows;
    if (screen.CursorVisible() != cursorOnTerminal) {
        return testing::AssertionFailure() << "cursor visible " << screen.CursorVisible();
    }
    if (cursorOnTerminal && (screen.CursorColumn() != cursorX + 1 || screen.CursorRow() != cursorY + 1)) {
        return testing::AssertionFailure() << "cursor at " << screen.CursorColumn() << "," << screen.CursorRow()
                                           << ", model's at " << cursorX + 1 << "," << cursorY + 1;
    }
    return testing::AssertionSuccess();
}

// Whether the terminal shows nothing at a cell: empty, or a space.
bool Blank(const Screen& screen, int column, int row) {
    std::string text = screen.Cell(column, row).text;
    return text.empty() || text == " ";
}

// The bytes are UTF-8 whose only control character is ESC: no CR, no LF, no BEL,
// no C1 control, nothing a stray character byte could have become.
testing::AssertionResult OnlyEscapeControls(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
        if (length == 0 || i + length > bytes.size()) {
            return testing::AssertionFailure() << "not UTF-8 at byte " << i;
        }
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
        for (int k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        if ((c < 0x20 && c != 0x1B) || (c >= 0x7F && c < 0xA0)) {
            return testing::AssertionFailure()
                   << (testing::Message() << "control U+" << std::hex << std::uint32_t(c) << std::dec << " at byte " << i);
        }
        i += length;
    }
    return testing::AssertionSuccess();
}

// Every escape sequence is one that draws in place: cursor positioning (CUP, CHA,
// CUF), SGR, ED, and the autowrap and cursor modes. Nothing that scrolls, inserts
// or deletes lines, or sets a scroll region.
testing::AssertionResult OnlyDrawingSequences(std::string_view bytes) {
    for (std::size_t at = bytes.find('\x1b'); at != std::string_view::npos; at = bytes.find('\x1b', at + 1)) {
        std::size_t end = at + 1;
        if (end < bytes.size() && bytes[end] == '[') {
            ++end;
            while (end < bytes.size() && std::string_view("0123456789;?").find(bytes[end]) != std::string_view::npos) ++end;
        }
        if (end >= bytes.size() || bytes[at + 1] != '[' || std::string_view("HGCmJhl").find(bytes[end]) == std::string_view::npos) {
            return testing::AssertionFailure() << "sequence " << testing::PrintToString(std::string(bytes.substr(at, end + 1 - at)));
        }
    }
    return testing::AssertionSuccess();
}

// What a terminal might hold before the program starts: text, odd modes, a pen in
// bold reverse video.
constexpr std::string_view kLeftovers =
    "\x1b[1;7;35mleft over by the shell\r\n\x1b[4;33;44mand more\x1b[10;70Hjunk";

// Feeds them; returns the lines they scrolled off, which the program's own drawing
// must not add to.
int FillWithLeftovers(Screen& screen) {
    screen.Feed(kLeftovers);
    return screen.LinesScrolledOff();
}

// Random screens look like real ones: runs of one attribute, many blanks.
ScreenModel RandomModel(std::mt19937& random) {
    ScreenModel model;
    std::uniform_int_distribution<int> byte(0, 255), run(1, 12), percent(0, 99);
    Attribute attribute = 0x07;
    int left = 0;
    for (Cell& cell : model.cells) {
        if (left-- == 0) {
            attribute = static_cast<Attribute>(byte(random));
            left = run(random);
        }
        int p = percent(random);
        std::uint8_t character = p < 20 ? 0x20 : p < 25 ? 0x00 : p < 28 ? 0xFF : static_cast<std::uint8_t>(byte(random));
        cell = Cell{character, attribute};
    }
    model.cursor = std::uniform_int_distribution<int>(0, kCellCount - 1)(random);
    model.attribute = static_cast<Attribute>(byte(random));
    // Either color may still be the terminal's own.
    model.foregroundSet = percent(random) < 50;
    model.backgroundSet = percent(random) < 50;
    return model;
}

// One of the ways a program changes its screen between two waits.
void Change(ScreenModel& model, std::mt19937& random, int kind) {
    std::uniform_int_distribution<int> byte(0, 255), column(1, kColumns), row(1, kRows);
    auto x = [&] { return static_cast<std::uint8_t>(column(random)); };
    auto y = [&] { return static_cast<std::uint8_t>(row(random)); };
    auto text = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>(byte(random));
        return s;
    };
    switch (kind) {
        case 0:  // a few cells put directly
            for (int i = 0; i < 7; ++i) {
                ModelPutCell(model, x(), y(), Cell{static_cast<std::uint8_t>(byte(random)), static_cast<Attribute>(byte(random))});
            }
            break;
        case 1:  // a prompt's text
            ModelMoveCursor(model, x(), y());
            ModelSetForeground(model, static_cast<std::uint8_t>(byte(random) & 0x0F));
            ModelWriteText(model, text(20));
            break;
        case 2:  // a clear in some color, then a line
            ModelSetBackground(model, static_cast<std::uint8_t>(byte(random) & 0x07));
            ModelClearScreen(model);
            ModelWriteText(model, text(30));
            break;
        case 3:  // lines written at the bottom scroll the screen
            ModelMoveCursor(model, 1, kRows);
            ModelWriteText(model, text(100));
            ModelNewLine(model);
            break;
        default:  // only the cursor moves
            ModelMoveCursor(model, x(), y());
            break;
    }
}

// A terminal the renderer is told of, and how its colors show. Each wraps as soon
// as a character is written in its last column while autowrap is on, as BBS
// terminals do: a character there with autowrap on would move or scroll the screen.
struct Terminal {
    const char* name;
    TerminalCapabilities capabilities;
    Colors colors;
    pty_terminal::Quirks quirks{.wrapsAtOnce = true};
};

const Terminal kTerminals[] = {
    {"Ansi16", {ColorDepth::Ansi16}, Colors::Ansi16},
    {"Brown256", {ColorDepth::Indexed256}, Colors::Ansi256},
    {"TrueColor", {ColorDepth::Direct}, Colors::Direct},
    // GNU screen's way by default: an erase leaves the terminal's own colors.
    {"NoBackgroundErase", {ColorDepth::Ansi16, false}, Colors::Ansi16,
     {.wrapsAtOnce = true, .erasesInOwnColors = true}},
};

void PrintTo(const Terminal& terminal, std::ostream* out) { *out << terminal.name; }

class RendererTest : public testing::TestWithParam<Terminal> {
protected:
    Colors colors() const { return GetParam().colors; }
    TerminalView View() const { return NewView(kColumns, kRows, GetParam().capabilities); }
    Screen NewScreen() const { return Screen(kRows, kColumns, GetParam().quirks); }
};

TEST_P(RendererTest, FirstUpdateShowsEveryCharacterInEveryAttribute) {
    ScreenModel model;
    // 11 is odd: the first 256 cells hold all 256 characters in all 256 attributes.
    for (int i = 0; i < kCellCount; ++i) {
        model.cells[i] = Cell{static_cast<std::uint8_t>(i), static_cast<Attribute>(i * 11)};
    }
    model.cursor = 5 * kColumns + 7;
    Screen screen = NewScreen();
    FillWithLeftovers(screen);

    TerminalView view = View();
    std::string bytes;
    AppendUpdate(view, model, bytes);
    screen.Feed(bytes);

    EXPECT_TRUE(Shows(screen, model, colors()));
    EXPECT_TRUE(OnlyEscapeControls(bytes));
    EXPECT_TRUE(OnlyDrawingSequences(bytes));
}

TEST_P(RendererTest, RandomScreensStayExactThroughEveryKindOfChange) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        ScreenModel model = RandomModel(random);
        Screen screen = NewScreen();
        const int leftoverScroll = FillWithLeftovers(screen);
        TerminalView view = View();
        std::string bytes;
        AppendUpdate(view, model, bytes);
        screen.Feed(bytes);
        ASSERT_TRUE(Shows(screen, model, colors()));

        for (int step = 0; step < 25; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            Change(model, random, step % 5);
            bytes.clear();
            AppendUpdate(view, model, bytes);
            screen.Feed(bytes);
            ASSERT_TRUE(Shows(screen, model, colors()));
            ASSERT_TRUE(OnlyEscapeControls(bytes));
            ASSERT_TRUE(OnlyDrawingSequences(bytes));
        }
        EXPECT_EQ(screen.LinesScrolledOff(), leftoverScroll);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RendererTest, testing::ValuesIn(kTerminals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Renderer, BrownIsBrownWhereTheTerminalHasTheColors) {
    struct Case {
        ColorDepth depth;
        Colors colors;
        int index;  // brown's palette index, -1 for a direct color
    } cases[] = {{ColorDepth::Ansi16, Colors::Ansi16, 3},
                 {ColorDepth::Indexed256, Colors::Ansi256, 130},
                 {ColorDepth::Direct, Colors::Direct, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ScreenModel model;
        for (int color = 0; color < 16; ++color) {
            model.cells[color] = Cell{'#', static_cast<Attribute>(color | (color & 7) << 4)};
        }
        TerminalView view = NewView(kColumns, kRows, {c.depth});
        std::string bytes;
        AppendUpdate(view, model, bytes);
        Screen screen(kRows, kColumns);
        screen.Feed(bytes);
        const pty_terminal::CellView brown = screen.Cell(7, 1);  // brown on brown
        EXPECT_EQ(brown.fg, c.index);
        EXPECT_EQ(brown.bg, c.index);
        if (c.index < 0) {
            EXPECT_EQ(brown.fg_rgb, 0xAA5500u) << std::hex << brown.fg_rgb;
            EXPECT_EQ(brown.bg_rgb, 0xAA5500u) << std::hex << brown.bg_rgb;
        }
        EXPECT_TRUE(Shows(screen, model, c.colors));
    }
}

// Blanks in one color for foreground and background (the installer asks its
// questions on a screen cleared to black on black) look the same in any
// foreground, but a terminal that draws the cursor in the cell's foreground would
// show none there: each shows a foreground (Shows), for no more bytes than drawing
// them in their own attribute took.
TEST(Renderer, BlanksInTheirBackgroundsColorShowAForegroundAtNoCost) {
    using Drawing = void (*)(ScreenModel&);
    const struct {
        const char* what;
        Drawing shown;  // what the terminal shows first, if anything
        Drawing draw;
        std::size_t before;  // the bytes of the update when the blanks went in their attribute
    } cases[] = {
        {"a prompt on a screen cleared to black", nullptr,
         [](ScreenModel& m) {
             ModelSetForeground(m, 0);
             ModelSetBackground(m, 0);
             ModelClearScreen(m);
             ModelMoveCursor(m, 24, 6);
             ModelSetForeground(m, 3);
             ModelWriteText(m, "Border Color      : ");
         },
         57},
        {"only the clear, blue on blue", nullptr,
         [](ScreenModel& m) {
             ModelSetForeground(m, 1);
             ModelSetBackground(m, 1);
             ModelClearScreen(m);
         },
         28},
        {"yellow on blue erased to black",
         [](ScreenModel& m) {
             ModelSetForeground(m, 1);
             ModelSetBackground(m, 1);
             ModelClearScreen(m);
             ModelMoveCursor(m, 10, 3);
             m.attribute = 0x1E;
             ModelWriteText(m, "abcdefgh");
         },
         [](ScreenModel& m) {
             for (std::uint8_t x = 12; x <= 15; ++x) ModelPutCell(m, x, 3, Cell{0x20, 0x00});
             ModelMoveCursor(m, 12, 3);
         },
         22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenModel model;
        TerminalView view = NewView(kColumns, kRows);
        Screen screen(kRows, kColumns);
        std::string bytes;
        if (c.shown != nullptr) {
            c.shown(model);
            AppendUpdate(view, model, bytes);
            screen.Feed(bytes);
            bytes.clear();
        }
        c.draw(model);
        AppendUpdate(view, model, bytes);
        screen.Feed(bytes);
        EXPECT_TRUE(Shows(screen, model, Colors::Ansi16));
        EXPECT_LE(bytes.size(), c.before) << testing::PrintToString(bytes);
    }
}

TEST(Renderer, ScrollIsRedrawnWithoutTheTerminalScrolling) {
    ScreenModel model;
    for (int row = 1; row <= kRows; ++row) {
        ModelSetForeground(model, static_cast<std::uint8_t>(row % 16));
        ModelMoveCursor(model, 1, static_cast<std::uint8_t>(row));
        ModelWriteText(model, "line " + std::to_string(row) + " of the screen");
    }
    TerminalView view = NewView(kColumns, kRows);
    std::string bytes;
    AppendUpdate(view, model, bytes);
    Screen screen(kRows, kColumns);
    screen.Feed(bytes);

    ModelNewLine(model);
    ModelWriteText(model, "the new bottom line");
    bytes.clear();
    AppendUpdate(view, model, bytes);
    screen.Feed(bytes);

    EXPECT_TRUE(Shows(screen, model, Colors::Ansi16));
    EXPECT_EQ(screen.LinesScrolledOff(), 0);
    EXPECT_TRUE(OnlyEscapeControls(bytes));
    EXPECT_TRUE(OnlyDrawingSequences(bytes));
}

TEST(Renderer, SendsNothingForAnUnchangedScreenAndLittleForALine) {
    std::mt19937 random(7);
    ScreenModel model = RandomModel(random);
    TerminalView view = NewView(kColumns, kRows);
    std::string bytes;
    AppendUpdate(view, model, bytes);

    bytes.clear();
    AppendUpdate(view, model, bytes);
    EXPECT_EQ(bytes, "");

    // A 20-character text in one color: its glyphs, one cursor move, one SGR.
    ModelMoveCursor(model, 12, 9);
    model.attribute = 0x1E;
    std::string text = "Border Color \x01\x02\xB0\xB1\xDB\xC4\xCD:";
    ModelWriteText(model, text);
    std::size_t glyphBytes = 0;
    for (char c : text) glyphBytes += pc_screen::Glyph(static_cast<std::uint8_t>(c)).size();
    bytes.clear();
    AppendUpdate(view, model, bytes);
    std::size_t bound = glyphBytes + std::string_view("\x1b[9;12H").size() + std::string_view("\x1b[94;41;25m").size();
    EXPECT_LE(bytes.size(), bound) << bytes;
}

struct ClipCase {
    int columns, rows;
    int cursor;  // cell index of the model's cursor
};

TEST(Renderer, DrawsOnlyWhatFitsTheTerminalAndNeverScrollsIt) {
    std::mt19937 random(11);
    ScreenModel model = RandomModel(random);
    for (ClipCase c : {ClipCase{80, 24, 24 * kColumns + 3}, ClipCase{80, 24, 23 * kColumns + 79},
                       ClipCase{60, 25, 65}, ClipCase{100, 30, 24 * kColumns + 79}, ClipCase{20, 5, 0}}) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
        model.cursor = c.cursor;
        Screen screen(c.rows, c.columns);
        const int leftoverScroll = FillWithLeftovers(screen);
        TerminalView view = NewView(c.columns, c.rows);
        std::string bytes;
        AppendUpdate(view, model, bytes);
        screen.Feed(bytes);
        EXPECT_TRUE(Shows(screen, model, Colors::Ansi16));
        EXPECT_EQ(screen.LinesScrolledOff(), leftoverScroll);
        // Beyond the screen the terminal is cleared, leftovers gone.
        for (int y = 1; y <= c.rows; ++y) {
            for (int x = y <= kRows ? kColumns + 1 : 1; x <= c.columns; ++x) EXPECT_TRUE(Blank(screen, x, y)) << x << "," << y;
        }
    }
}

TEST(Renderer, RepaintsFromTheModelAfterAResize) {
    std::mt19937 random(5);
    ScreenModel model = RandomModel(random);
    TerminalView view = NewView(kColumns, kRows);
    std::string bytes;
    AppendUpdate(view, model, bytes);

    // The terminal grew; what it shows now is its own business.
    Screen screen(30, 90);
    FillWithLeftovers(screen);
    Resize(view, 90, 30);
    bytes.clear();
    AppendUpdate(view, model, bytes);
    screen.Feed(bytes);
    EXPECT_TRUE(Shows(screen, model, Colors::Ansi16));
}

struct CloseCase {
    const char* what;
    int rows;         // the terminal's
    int contentRow;   // 1-based row the one cell of content is put on, 0 for none
    Cell content;
    int cursorRow;    // where the cursor ends, in column 1
    int scrolled;     // lines the terminal scrolls to get there
};

TEST(Renderer, CloseLeavesTheCursorBelowTheContentInTheTerminalsOwnModes) {
    const CloseCase cases[] = {
        {"text on row 10", 25, 10, Cell{'x', 0x0E}, 11, 0},
        {"nothing at all", 25, 0, Cell{}, 1, 0},
        {"a blank on blue counts", 25, 17, Cell{0x20, 0x17}, 18, 0},
        {"a blank on black does not", 25, 12, Cell{0x00, 0x8F}, 1, 0},
        {"the last row", 25, 25, Cell{'x', 0x07}, 25, 1},
        {"the last row shown", 24, 24, Cell{'x', 0x07}, 24, 1},
        {"only below the terminal", 24, 25, Cell{'x', 0x07}, 1, 0},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenModel model;
        if (c.contentRow > 0) model.cells[(c.contentRow - 1) * kColumns + 40] = c.content;
        model.cursor = 3;
        Screen screen(c.rows, kColumns);
        TerminalView view = NewView(kColumns, c.rows);
        std::string bytes;
        AppendUpdate(view, model, bytes);
        AppendClose(view, model, bytes);
        screen.Feed(bytes);

        EXPECT_EQ(screen.CursorRow(), c.cursorRow);
        EXPECT_EQ(screen.CursorColumn(), 1);
        EXPECT_EQ(screen.LinesScrolledOff(), c.scrolled);
        EXPECT_TRUE(screen.CursorVisible());
        // Default colors, and autowrap is back: the 81st character starts a new line.
        screen.Feed("\x1b[1;80Hab");
        pty_terminal::CellView a = screen.Cell(80, 1);
        EXPECT_TRUE(a.fg_default && a.bg_default);
        EXPECT_EQ(screen.Cell(1, 2).text, "b");
    }
}

}  // namespace
}  // namespace console::terminal_renderer

// The renderer's bytes in its code page 437 and ASCII encodings, read back by
// libvterm as terminals of those encodings show them: a code page 437 BBS terminal
// through the system's IBM437 charmap (cp437_terminal), an ISO-8859-1 terminal byte
// for byte. And the start colors, which stay the terminal's own until set.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "console/screen_model.h"
#include "cp437_terminal.h"
#include "encoded_screens.h"
#include "pc_screen.h"
#include "terminal_renderer.h"
#include "terminal_screen.h"

namespace console::terminal_renderer {
namespace {

using pty_terminal::CellView;
using pty_terminal::Screen;

constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool OwnForeground(const ScreenModel& model, int fg) { return !model.foregroundSet && fg == (kStartAttribute & 0x0F); }
bool OwnBackground(const ScreenModel& model, int bg) { return !model.backgroundSet && bg == (kStartAttribute >> 4); }

// The colors of a cell as a terminal shows them: `ansiBbs` bright as bold with the
// dark color's index, else bright by its own index; the terminal's own colors where
// the model keeps the start colors; for a blank whose foreground is its background,
// any foreground that shows.
bool SameColors(const CellView& got, const ScreenModel& model, Cell cell, bool ansiBbs) {
    const Attribute attribute = cell.attribute;
    const int fg = attribute & 0x0F, bg = (attribute >> 4) & 7;
    const bool fgOk = pc_screen::NeedsVisibleForeground(cell)
                          ? pc_screen::ForegroundShows(got) && (ansiBbs || !got.bold)
                      : OwnForeground(model, fg)
                          ? got.fg_default && !got.bold
                          : !got.fg_default && got.bold == (ansiBbs && fg >= 8) &&
                                got.fg == kAnsi[fg & 7] + (ansiBbs ? 0 : fg & 8);
    const bool bgOk = OwnBackground(model, bg) ? got.bg_default : !got.bg_default && got.bg == kAnsi[bg];
    return fgOk && bgOk && got.blink == ((attribute & 0x80) != 0) && !got.reverse && got.width == 1;
}

std::string Text(const CellView& cell) { return cell.text.empty() ? " " : cell.text; }

// Every cell but the last of the last row (never written there) shows the byte the
// code page 437 mode sends for it, in the ANSI-BBS colors.
testing::AssertionResult ShowsAtCp437Terminal(const Screen& screen, const ScreenModel& model) {
    int differing = 0;
    testing::Message out;
    for (int i = 0; i < kCellCount - 1; ++i) {
        const Cell cell = model.cells[i];
        const char sent = cp437_terminal::SentForByte(cell.character);
        const std::string want = sent == ' ' ? " " : cp437_terminal::Glyphs()[static_cast<unsigned char>(sent)];
        const CellView got = screen.Cell(i % kColumns + 1, i / kColumns + 1);
        if (Text(got) == want && SameColors(got, model, cell, true)) continue;
        if (++differing <= 8) {
            out << i % kColumns + 1 << "," << i / kColumns + 1 << ": byte " << int(cell.character) << " attribute "
                << int(cell.attribute) << " shows \"" << Text(got) << "\" fg " << got.fg << (got.bold ? " bold" : "")
                << " bg " << got.bg << "\n";
        }
    }
    if (differing == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " cells differ:\n" << out;
}

ScreenModel EveryByteInEveryAttribute() {
    ScreenModel model;
    // 11 is odd: the first 256 cells hold all 256 characters in all 256 attributes.
    for (int i = 0; i < kCellCount; ++i) {
        model.cells[i] = Cell{static_cast<std::uint8_t>(i), static_cast<Attribute>(i * 11)};
    }
    model.foregroundSet = model.backgroundSet = true;
    model.cursor = 5 * kColumns + 7;
    return model;
}

// Where a terminal that wraps as soon as the last column is written would put each
// character: fails on a character written in the last cell of the last row, or at
// a position the bytes never set.
testing::AssertionResult NeverWritesTheLastCell(std::string_view bytes, int columns, int rows) {
    int row = 0, column = 0;  // 1-based; 0 while unknown
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
            const std::string parameters(bytes.substr(i + 2, end - i - 2));
            const int first = parameters.empty() || parameters[0] == '?' ? 1 : std::max(1, std::atoi(parameters.c_str()));
            const std::size_t semicolon = parameters.find(';');
            const int second = semicolon == std::string::npos ? 1 : std::atoi(parameters.c_str() + semicolon + 1);
            switch (bytes[end]) {
                case 'H': row = first; column = second; break;
                case 'G': column = first; break;
                case 'C': column = std::min(columns, column + first); break;
                default: break;
            }
            i = end;
            continue;
        }
        if (static_cast<unsigned char>(bytes[i]) < 0x20) continue;
        if (row == 0 || column == 0) return testing::AssertionFailure() << "a character at no known place, byte " << i;
        if (row == rows && column == columns) return testing::AssertionFailure() << "the last cell written, byte " << i;
        if (++column > columns) {
            column = 1;
            ++row;
        }
    }
    return testing::AssertionSuccess();
}

ScreenModel RandomChange(ScreenModel model, std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255), cell(0, kCellCount - 1), length(1, 200);
    Attribute attribute = static_cast<Attribute>(byte(random));
    for (int at = cell(random), n = length(random); n > 0 && at < kCellCount; --n, ++at) {
        model.cells[at] = Cell{static_cast<std::uint8_t>(byte(random)), attribute};
    }
    model.cursor = cell(random);
    return model;
}

// What the renderer sends to bring `view` up to date with `model`.
std::string Update(TerminalView& view, const ScreenModel& model) {
    std::string bytes;
    AppendUpdate(view, model, bytes);
    return bytes;
}

TEST(RendererEncodings, Cp437TerminalShowsEveryByteInEveryAttributeThroughChanges) {
    ScreenModel model = EveryByteInEveryAttribute();
    Screen screen(kRows, kColumns);
    // Told of 256 colors too: the ANSI-BBS dialect has 16, brown among them.
    TerminalView view = NewView(kColumns, kRows, {ColorDepth::Indexed256}, Charset::Cp437);
    std::string bytes = Update(view, model);
    screen.Feed(cp437_terminal::AsCp437Terminal(bytes));
    EXPECT_TRUE(ShowsAtCp437Terminal(screen, model));
    EXPECT_EQ(cp437_terminal::StrayBytes(bytes, false), "");
    EXPECT_TRUE(NeverWritesTheLastCell(bytes, kColumns, kRows));

    std::string all = bytes;  // the wrap tracker follows the cursor from the start
    std::mt19937 random(3);
    for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        model = RandomChange(model, random);
        bytes = Update(view, model);
        screen.Feed(cp437_terminal::AsCp437Terminal(bytes));
        ASSERT_TRUE(ShowsAtCp437Terminal(screen, model));
        ASSERT_EQ(cp437_terminal::StrayBytes(bytes, false), "");
        all += bytes;
        ASSERT_TRUE(NeverWritesTheLastCell(all, kColumns, kRows));
    }
}

TEST(RendererEncodings, Cp437NeverWritesTheLastCellOfASmallerTerminal) {
    ScreenModel model = EveryByteInEveryAttribute();
    for (auto [columns, rows] : {std::pair{80, 24}, std::pair{60, 25}, std::pair{100, 30}}) {
        TerminalView view = NewView(columns, rows, {}, Charset::Cp437);
        EXPECT_TRUE(NeverWritesTheLastCell(Update(view, model), columns, rows)) << columns << "x" << rows;
    }
}

TEST(RendererEncodings, AsciiTerminalGetsOneAsciiCharacterACellAndNothingAbove0x7F) {
    ScreenModel model = EveryByteInEveryAttribute();
    Screen screen(kRows, kColumns);
    TerminalView view = NewView(kColumns, kRows, {}, Charset::Ascii);
    const std::string bytes = Update(view, model);
    EXPECT_EQ(cp437_terminal::StrayBytes(bytes, true), "");
    screen.Feed(encoded_screens::AsLatin1Terminal(bytes));
    for (int i = 0; i < kCellCount; ++i) {
        const Cell cell = model.cells[i];
        const CellView got = screen.Cell(i % kColumns + 1, i / kColumns + 1);
        const std::string text = Text(got);
        SCOPED_TRACE(testing::Message() << "byte " << int(cell.character) << " shows \"" << text << "\"");
        ASSERT_EQ(text.size(), 1u);
        const bool blankGlyph = cell.character == 0x00 || cell.character == 0x20 || cell.character == 0xFF;
        if (cell.character >= 0x20 && cell.character < 0x7F) EXPECT_EQ(text[0], char(cell.character));
        else EXPECT_EQ(text == " ", blankGlyph);
        EXPECT_TRUE(SameColors(got, model, cell, false));
    }
}

// The converter's way: the screen cleared and written without ever setting the
// background. Until the program sets a color, cells in the start color show the
// terminal's own; once it sets one, that color is a color by number everywhere.
TEST(RendererEncodings, StartColorsAreTheTerminalsOwnUntilTheProgramSetsThem) {
    struct Case {
        const char* what;
        bool setForeground, setBackground;
        Charset charset;
    };
    for (const Case& c : {Case{"nothing set", false, false, Charset::Utf8},
                          Case{"foreground set", true, false, Charset::Utf8},
                          Case{"both set", true, true, Charset::Utf8},
                          Case{"nothing set, ANSI-BBS", false, false, Charset::Cp437},
                          Case{"foreground set, ANSI-BBS", true, false, Charset::Cp437}}) {
        SCOPED_TRACE(c.what);
        ScreenModel model;
        ModelClearScreen(model);
        model.cells[0] = Cell{'A', 0x0E};  // yellow on the start background
        model.cells[1] = Cell{'B', 0x07};  // both start colors
        model.cells[2] = Cell{'C', 0x71};  // blue on gray: colors by number
        model.cells[3] = Cell{'D', 0x87};  // start colors, blinking
        model.foregroundSet = c.setForeground;
        model.backgroundSet = c.setBackground;
        TerminalView view = NewView(kColumns, kRows, {}, c.charset);
        const std::string bytes = Update(view, model);
        Screen screen(kRows, kColumns);
        screen.Feed(cp437_terminal::AsCp437Terminal(bytes));
        const bool bbs = c.charset == Charset::Cp437;
        for (int x = 1; x <= 4; ++x) {
            EXPECT_TRUE(SameColors(screen.Cell(x, 1), model, model.cells[x - 1], bbs)) << x;
        }
        EXPECT_EQ(screen.Cell(1, 1).bg_default, !c.setBackground);
        EXPECT_EQ(screen.Cell(2, 1).fg_default, !c.setForeground);
        EXPECT_FALSE(screen.Cell(3, 1).bg_default);
        EXPECT_EQ(screen.Cell(40, 12).bg_default, !c.setBackground);  // a cleared cell
        // The background by number appears only once it is set; ANSI-BBS terminals
        // know no SGR 39 or 49 and get SGR 0 instead.
        EXPECT_EQ(bytes.find("40m") != std::string::npos || bytes.find("40;") != std::string::npos, c.setBackground)
            << testing::PrintToString(bytes);
        if (bbs) {
            EXPECT_EQ(bytes.find("39"), std::string::npos);
            EXPECT_EQ(bytes.find("49"), std::string::npos);
        }
    }
}

TEST(RendererEncodings, SettingTheFirstColorLaterRepaintsTheStartColorsByNumber) {
    ScreenModel model;
    ModelClearScreen(model);
    ModelWriteText(model, "before");
    TerminalView view = NewView(kColumns, kRows);
    Screen screen(kRows, kColumns);
    screen.Feed(Update(view, model));
    ASSERT_TRUE(screen.Cell(1, 1).bg_default && screen.Cell(1, 1).fg_default);

    ModelSetBackground(model, 0);
    ModelWriteText(model, " after");
    screen.Feed(Update(view, model));
    for (int x : {1, 8, 80}) {
        EXPECT_FALSE(screen.Cell(x, 1).bg_default) << x;
        EXPECT_EQ(screen.Cell(x, 1).bg, 0) << x;
        EXPECT_TRUE(screen.Cell(x, 1).fg_default) << x;  // the foreground is still the start one
    }
}

}  // namespace
}  // namespace console::terminal_renderer

// The real program in a real pseudo-terminal, its screen read back by libvterm:
// the rows, their colors and the bell of each outcome, and the files afterwards.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "cp437_terminal.h"
#include "encoded_screens.h"
#include "scene.h"
#include "pty_terminal.h"
#include "system_call_trace.h"
#include "temporary_directory.h"

namespace pervolt_test {
namespace {

using namespace std::chrono_literals;

// PC colors as the terminal's palette indexes.
constexpr int kCyan = 6, kLightCyan = 14;

// The cells `utf8` takes on the screen: one a glyph.
int Glyphs(std::string_view utf8) {
    int glyphs = 0;
    for (char c : utf8) glyphs += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return glyphs;
}

// `utf8` filled with blanks to the 80 columns RowText gives.
std::string FullRow(std::string_view utf8) {
    return std::string(utf8) + std::string(static_cast<std::size_t>(80 - Glyphs(utf8)), ' ');
}

// The rows the converter writes from the top; those below stay blank.
std::vector<std::string> WrittenRows(const Outcome& o) {
    std::vector<std::string> rows = {"Conversion Program", ""};
    rows.insert(rows.end(), o.rows.begin(), o.rows.end());
    return rows;
}

std::string ExpectedScreen(const Outcome& o) {
    const std::vector<std::string> written = WrittenRows(o);
    std::string screen;
    for (const std::string& row : written) screen += FullRow(row) + "\n";
    for (std::size_t row = written.size() + 1; row <= 25; ++row) screen += FullRow("") + "\n";
    return screen;
}

pty_terminal::Session StartIn(const Scene& scene, std::vector<std::string> env = {},
                              std::function<std::string(std::string_view)> terminalCharset = {}) {
    return pty_terminal::Session::Start(
        {scene.Command(PERVOLT_PROGRAM), scene.Board(), 25, 80, std::move(env), std::move(terminalCharset)});
}

// The blanks past the text written on each row (the cleared ones): on the
// terminal's own background, in its own foreground too, which the terminal keeps
// there and draws the shell's cursor in afterwards. The first few that are not.
std::string ClearedInOtherColors(const pty_terminal::Session& session, const Outcome& o) {
    const std::vector<std::string> written = WrittenRows(o);
    std::string out;
    for (int y = 1; y <= 25; ++y) {
        const std::size_t row = static_cast<std::size_t>(y);
        const int column = row <= written.size() ? Glyphs(written[row - 1]) : 0;  // the glyphs written on the row
        for (int x = column + 1; x <= 80 && out.size() < 400; ++x) {
            const pty_terminal::CellView cell = session.Cell(x, y);
            if (!cell.fg_default || !cell.bg_default) {
                out += std::to_string(x) + "," + std::to_string(y) + ": fg " + std::to_string(cell.fg) + " bg " +
                       std::to_string(cell.bg) + "\n";
            }
        }
    }
    return out;
}

class ProgramTerminal : public ::testing::TestWithParam<Outcome> {};

TEST_P(ProgramTerminal, ShowsTheOutcomeWithItsColorsAndBell) {
    const Outcome& o = GetParam();
    Scene scene(o);
    if (scene.skip) GTEST_SKIP() << *scene.skip;

    pty_terminal::Session session = StartIn(scene);
    const std::optional<int> status = session.WaitExit(60s);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, o.status);
    scene.ExpectFilesAfterRun();

    EXPECT_EQ(session.ScreenText(), ExpectedScreen(o));
    EXPECT_EQ(session.Cell(1, 1).fg, kCyan);
    EXPECT_EQ(session.Cell(1, 3).fg, kLightCyan);
    // The converter never sets the background: its screens stand on the terminal's own.
    EXPECT_TRUE(session.Cell(1, 3).bg_default);
    EXPECT_TRUE(session.Cell(80, 25).bg_default);
    EXPECT_EQ(ClearedInOtherColors(session, o), "");
    EXPECT_EQ(session.BellCount(), o.tone ? 1 : 0);
}

// The same outcome at a code page 437 BBS terminal and at a terminal of an
// ISO-8859-1 locale: the screen a UTF-8 terminal shows, cell for cell, in their
// encodings, and never a byte they would take as a control.
TEST_P(ProgramTerminal, ShowsTheOutcomeAtTerminalsOfOtherEncodings) {
    const Outcome& o = GetParam();
    auto runAt = [&o](std::vector<std::string> env, std::function<std::string(std::string_view)> charset,
                      std::string& output) {
        Scene scene(o);
        pty_terminal::Session session = StartIn(scene, std::move(env), std::move(charset));
        EXPECT_EQ(session.WaitExit(60s), std::optional<int>(o.status));
        scene.ExpectFilesAfterRun();
        output = session.Output();
        return encoded_screens::Take(session);
    };
    if (Scene(o).skip) GTEST_SKIP() << *Scene(o).skip;
    std::string output;
    const encoded_screens::Snapshot utf8 = runAt({"ORVANE_CHARSET", "LANG=C.UTF-8", "LC_ALL"}, {}, output);
    const encoded_screens::Snapshot cp437 = runAt({"ORVANE_CHARSET=cp437"}, cp437_terminal::AsCp437Terminal, output);
    EXPECT_EQ(encoded_screens::Cp437Difference(utf8, cp437), "");
    EXPECT_EQ(cp437_terminal::StrayBytes(output, false), "");

    static const test_support::TemporaryDirectory locales;
    std::string why;
    static const auto latin1 = encoded_screens::Latin1Locale(locales.Path().string(), why);
    if (!latin1) GTEST_SKIP() << why;
    const encoded_screens::Snapshot ascii = runAt(*latin1, encoded_screens::AsLatin1Terminal, output);
    EXPECT_EQ(encoded_screens::AsciiOnlyDifference(utf8, ascii), "");
    EXPECT_EQ(cp437_terminal::StrayBytes(output, true), "");
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ProgramTerminal, ::testing::ValuesIn(Outcomes(Platform::Posix)),
                         [](const auto& info) { return info.param.name; });

// A terminal that says it can only print gets the plain text a file gets: no
// cursor addressing, no colors.
TEST(ProgramTerminal, DumbTerminalGetsPlainText) {
    Outcome renaming;
    renaming.setup = [](const FileTree& t) { t.File("board/News.Ans", "news"); };
    renaming.arguments = {"News.Ans"};
    Scene scene(renaming);
    pty_terminal::Session session = StartIn(scene, {"TERM=dumb"});
    ASSERT_EQ(session.WaitExit(60s), std::optional<int>(0));
    // The pty turns each line end into CR LF.
    EXPECT_EQ(session.Output(), "Conversion Program\r\n\r\nRenaming News.Ans\r\n");
}

// The "Renaming " screen cell by cell: text, the foreground of every cell (the
// cleared ones in the terminal's own, as they stand on its own background: the
// shell's cursor there afterwards is the terminal's own, not the program's light
// green), the terminal's own background everywhere (the start background, never
// set), and the cursor left below the message.
TEST(ProgramTerminal, RenamingScreenCellByCell) {
    Outcome renaming;
    renaming.setup = [](const FileTree& t) { t.File("board/News.Ans", "news"); };
    renaming.arguments = {"News.Ans"};
    Scene scene(renaming);

    pty_terminal::Session session = StartIn(scene);
    ASSERT_EQ(session.WaitExit(60s), std::optional<int>(0));

    const std::string rows[25] = {"Conversion Program", "", "Renaming News.Ans"};
    for (int y = 1; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x) {
            SCOPED_TRACE("column " + std::to_string(x) + ", row " + std::to_string(y));
            const pty_terminal::CellView cell = session.Cell(x, y);
            const std::string& row = rows[y - 1];
            const bool text = static_cast<std::size_t>(x) <= row.size();
            const std::string want = text ? row.substr(static_cast<std::size_t>(x - 1), 1) : " ";
            EXPECT_EQ(cell.text.empty() ? " " : cell.text, want);
            EXPECT_TRUE(cell.bg_default) << "background " << cell.bg;
            EXPECT_FALSE(cell.blink);
            if (text) {
                EXPECT_EQ(cell.fg, y == 1 ? kCyan : kLightCyan);
            } else {
                EXPECT_TRUE(cell.fg_default) << "foreground " << cell.fg;
            }
        }
    }
    EXPECT_EQ(session.CursorRow(), 4);
    EXPECT_EQ(session.CursorColumn(), 1);
    EXPECT_EQ(session.BellCount(), 0);
    // No background by number anywhere in what was sent.
    for (std::string_view sgr : {";40m", ";40;", "[40"}) {
        EXPECT_EQ(session.Output().find(sgr), std::string::npos) << sgr;
    }
}

// In a terminal too, the screen with the "Renaming " line is sent before the rename.
TEST(ProgramTerminal, RenamingScreenIsSentBeforeTheRename) {
    if (auto why = StraceUnusable()) GTEST_SKIP() << *why;
    const TracedRenaming traced;

    pty_terminal::Session session =
        pty_terminal::Session::Start({traced.Command(PERVOLT_PROGRAM), traced.scene.Board(), 25, 80, {}});
    ASSERT_EQ(session.WaitExit(60s), std::optional<int>(0));

    ExpectWrittenBeforeRename(traced.log, "Renaming NEWS.ANS");
    EXPECT_EQ(session.Cell(1, 3).text, "R");
}

}  // namespace
}  // namespace pervolt_test

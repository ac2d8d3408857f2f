/*
 * Compares two terminals' screens cell by cell, and sets up the encoding and locale for an
 * ISO-8859-1 run. Take copies a session's screen into a Snapshot. Each public comparison then
 * gives Difference a rule for when two cells match, and Difference walks the cells, checks the
 * cursor and writes the report. The UTF-8 snapshot has to come first, because the rules treat
 * their two sides differently.
 */
#include "encoded_screens.h"

#include "cp437_terminal.h"
#include "shell_command.h"

namespace encoded_screens {
namespace {

std::string Text(const pty_terminal::CellView& cell) { return cell.text.empty() ? " " : cell.text; }

// A palette index as one of the 16 colors: a terminal with 256 colors gets brown as
// its index there (130), the 16 colors' dark yellow is 3.
int Ansi16(int index) { return index == 130 ? 3 : index; }

std::string Describe(const pty_terminal::CellView& cell) {
    auto color = [](int index, bool isDefault) { return isDefault ? std::string("default") : std::to_string(index); };
    return "\"" + Text(cell) + "\" fg " + color(cell.fg, cell.fg_default) + " bg " + color(cell.bg, cell.bg_default) +
           (cell.bold ? " bold" : "") + (cell.blink ? " blink" : "");
}

template <typename Same>
std::string Difference(const Snapshot& want, const Snapshot& got, Same same) {
    std::string out;
    int differing = 0;
    for (std::size_t i = 0; i < want.cells.size() && i < got.cells.size(); ++i) {
        // The short circuit raises the count only for cells that differ. The first 10 are
        // described, the rest only counted for the closing line.
        if (same(want.cells[i], got.cells[i]) || ++differing > 10) continue;
        // Columns and rows are reported from 1: index 85 is column 6, row 2.
        out += "  " + std::to_string(i % 80 + 1) + "," + std::to_string(i / 80 + 1) + ": UTF-8 terminal " +
               Describe(want.cells[i]) + ", this one " + Describe(got.cells[i]) + "\n";
    }
    if (differing > 10) out += "  ... " + std::to_string(differing - 10) + " more\n";
    if (want.cursorColumn != got.cursorColumn || want.cursorRow != got.cursorRow) {
        out += "  cursor at " + std::to_string(got.cursorColumn) + "," + std::to_string(got.cursorRow) + ", want " +
               std::to_string(want.cursorColumn) + "," + std::to_string(want.cursorRow) + "\n";
    }
    return out;
}

// A default background has no index worth comparing, so the indexes count only when both sides set
// a color. Reverse and width are checked on `b` alone, the terminal being judged.
bool SameBackgroundAndBlink(const pty_terminal::CellView& a, const pty_terminal::CellView& b) {
    return a.bg_default == b.bg_default && (a.bg_default || Ansi16(a.bg) == Ansi16(b.bg)) && a.blink == b.blink &&
           !b.reverse &&
           b.width == 1;
}

}  // namespace

Snapshot Take(const pty_terminal::Session& session) {
    Snapshot snapshot;
    for (int y = 1; y <= 25; ++y) {
        // Difference turns an index back into a position by dividing by 80, so the cells must be
        // stored row by row.
        for (int x = 1; x <= 80; ++x) snapshot.cells.push_back(session.Cell(x, y));
    }
    snapshot.cursorColumn = session.CursorColumn();
    snapshot.cursorRow = session.CursorRow();
    return snapshot;
}

std::string Cp437Difference(const Snapshot& utf8, const Snapshot& cp437) {
    return Difference(utf8, cp437, [](const pty_terminal::CellView& u, const pty_terminal::CellView& c) {
        const int byte = cp437_terminal::ByteOfGlyph(u.text);
        // A glyph outside the code page cannot have come from a byte, and bold is not expected on
        // the UTF-8 side, where bright colors are indexes 8-15.
        if (byte < 0 || u.bold) return false;
        const char sent = cp437_terminal::SentForByte(static_cast<std::uint8_t>(byte));
        const std::string& glyph = cp437_terminal::Glyphs()[static_cast<unsigned char>(sent)];
        const bool sameText = Text(c) == (sent == ' ' ? std::string(" ") : glyph);
        const int fg = Ansi16(u.fg);
        // Bright red, index 12, must arrive as color 4 with bold; brown, 130, becomes 3 and must
        // arrive without bold.
        const bool sameForeground =
            u.fg_default ? c.fg_default && !c.bold : !c.fg_default && c.fg == (fg & 7) && c.bold == (fg >= 8);
        return sameText && sameForeground && SameBackgroundAndBlink(u, c);
    });
}

std::string AsciiOnlyDifference(const Snapshot& utf8, const Snapshot& ascii) {
    return Difference(utf8, ascii, [](const pty_terminal::CellView& u, const pty_terminal::CellView& a) {
        const std::string want = Text(u), got = Text(a);
        const bool oneAscii = got.size() == 1 && got[0] >= 0x20 && got[0] < 0x7F;
        // One byte of UTF-8 means ASCII, which has to match exactly. For a longer glyph such as a
        // full block, "#" passes but a blank does not.
        const bool sameText = want.size() == 1 ? got == want : oneAscii && got != " ";
        const bool sameForeground =
            u.fg_default == a.fg_default && (u.fg_default || Ansi16(u.fg) == Ansi16(a.fg)) && u.bold == a.bold;
        return sameText && sameForeground && SameBackgroundAndBlink(u, a);
    });
}

std::string AsLatin1Terminal(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // ISO-8859-1 bytes equal their code points, so two UTF-8 bytes suffice: 0xE9 becomes
            // C3 A9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

bool MakeLocale(const std::string& directory, const std::string& charmap, std::string& why) {
    const std::string name = "en_US." + charmap;
    const std::string command =
        "localedef -i en_US -f " + charmap + " " + test_support::ShellQuoted(directory + "/" + name) + " 2>&1";
    if (test_support::RunCommand(command).status == 0) return true;
    // `why` is written only on failure; on success it keeps what the caller had in it.
    why = "localedef cannot make " + name + " (the locales package holds its sources)";
    return false;
}

std::optional<std::vector<std::string>> Latin1Locale(const std::string& directory, std::string& why) {
    if (!MakeLocale(directory, "ISO-8859-1", why)) return std::nullopt;
    const std::string name = "en_US.ISO-8859-1";
    // The name has to be the one MakeLocale built from the charmap, since LOCPATH is searched for
    // a directory so called.
    return std::vector<std::string>{"LOCPATH=" + directory, "LC_ALL=" + name, "LANG=" + name, "ORVANE_CHARSET",
                                    "TERM=xterm"};
}

}  // namespace encoded_screens

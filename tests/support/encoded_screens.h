// The same run seen by terminals of three encodings: a UTF-8 terminal (the screen
// every other test checks against the PC's cells), a code page 437 BBS terminal
// and an ISO-8859-1 terminal. A snapshot keeps what a terminal showed at one point;
// the comparisons say where the other encodings show something else than the
// UTF-8 terminal did.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pty_terminal.h"

namespace encoded_screens {

struct Snapshot {
    std::vector<pty_terminal::CellView> cells;  // 80 x 25, in reading order
    int cursorColumn = 0, cursorRow = 0;
};

Snapshot Take(const pty_terminal::Session& session);

// The code page 437 terminal (fed through cp437_terminal::AsCp437Terminal) shows,
// cell for cell, the byte the UTF-8 terminal's glyph stands for, as the code page
// 437 mode sends it; the same colors in the ANSI-BBS form (bright foregrounds as
// bold with 30-37, the terminal's own colors where the UTF-8 terminal had them;
// brown, which a UTF-8 terminal of 256 colors gets as its index there, as the 16
// colors' one); the cursor in the same place. "" when so; else the first differences.
std::string Cp437Difference(const Snapshot& utf8, const Snapshot& cp437);

// The ISO-8859-1 terminal shows one ASCII character in every cell: the same
// character where the UTF-8 terminal showed ASCII, a blank exactly where it showed
// a blank, some other ASCII character where it showed a glyph beyond ASCII; the
// same colors (brown as above) and cursor.
std::string AsciiOnlyDifference(const Snapshot& utf8, const Snapshot& ascii);

// An ISO-8859-1 terminal: each byte is its own character.
std::string AsLatin1Terminal(std::string_view bytes);

// Makes the locale en_US.<charmap> in `directory`, for LOCPATH; false when it
// cannot (`why` says why).
bool MakeLocale(const std::string& directory, const std::string& charmap, std::string& why);

// The environment of a run in the en_US.ISO-8859-1 locale, made with localedef in
// `directory` (LOCPATH) when the machine lacks it; nullopt when it cannot be made
// (`why` says why).
std::optional<std::vector<std::string>> Latin1Locale(const std::string& directory, std::string& why);

}  // namespace encoded_screens

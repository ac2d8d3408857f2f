// Code page 437, the character set of the screen's cells, and its glyphs in Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace console {

// The glyph shown for a cell's character byte. Every byte has a printable glyph:
// 0x01-0x1F and 0x7F are the classic symbols, 0x00 and 0xFF show as a blank.
char32_t Cp437Glyph(std::uint8_t byte);

// Appends the UTF-8 form of Cp437Glyph(byte): 1 to 3 bytes, never a control byte.
void AppendGlyphUtf8(std::string& out, std::uint8_t byte);

// Appends the UTF-8 form of a Unicode character: 1 to 4 bytes (a glyph takes 1 to 3).
void AppendUtf8(std::string& out, char32_t c);

// The length of the UTF-8 sequence that `lead` starts: 1 for ASCII, 2 to 4, or 0
// where no character can start with it (a continuation byte, the lead of an
// overlong form or of a code past U+10FFFF).
int Utf8Length(std::uint8_t lead);

// The code page 437 byte (0x20-0xFF) of a typed character, if the code page has it.
// The control range is never returned: a typed smiley is not a Ctrl-A.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t c);

}  // namespace console

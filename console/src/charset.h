// The character encodings a terminal can be spoken to in, the rule that picks one
// for a run, and each cell's character in it. Pure: the caller reads the
// environment and the locale.
//
// - Utf8: every glyph of code page 437 as its Unicode character in UTF-8.
// - Cp437: one byte per cell, the cell's own byte, for terminals that draw code
//   page 437 themselves. The bytes such a terminal would act on (0x00-0x1F, 0x7F)
//   are never sent: their glyphs go as their ASCII forms below.
// - Ascii: one byte per cell, never a byte of 0x80 or above, for terminals of an
//   8-bit locale (ISO 8859 and the like), which take 0x80-0x9F as C1 controls.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

enum class Charset { Utf8, Cp437, Ascii };

// The environment variable that forces an encoding: "cp437", "utf-8" or "ascii".
inline constexpr const char* kCharsetVariable = "ORVANE_CHARSET";

// What a run's environment says about the terminal's encoding.
struct CharsetClues {
    std::optional<std::string_view> setting;  // the forcing variable, if set
    std::string_view codeset;                 // the code set of the user's locale
    std::string_view term;                    // TERM, "" when unset
};

// The setting when it names an encoding; else Cp437 for a terminal type that BBS
// terminals announce; else the locale's code set (UTF-8, code page 437, or any
// other code set, which gets Ascii), except that the C/POSIX locale
// ("ANSI_X3.4-1968") says nothing; else UTF-8.
Charset ChooseCharset(const CharsetClues& clues);

// The encoding a setting names, if it names one (case and '-'/'_' do not matter).
std::optional<Charset> CharsetNamed(std::string_view setting);

// The printable ASCII character (0x20-0x7E) nearest to a code page 437 glyph:
// itself for ASCII, a blank for the blank glyphs, letters without their accents,
// blocks and shades '#', lines '-', '|' and '+', arrows and the like by shape,
// '?' for the rest.
char AsciiForm(std::uint8_t byte);

// Appends a cell's character as `charset` sends it: never a control byte.
void AppendCharacter(std::string& out, std::uint8_t byte, Charset charset);

// The bytes AppendCharacter appends.
int CharacterBytes(std::uint8_t byte, Charset charset);

// How the keyboard reads bytes 0x80-0xFF: as UTF-8, or one byte per character,
// each mapped to its code page 437 byte (0: no character of the code page).
struct KeyBytes {
    bool utf8 = true;
    std::array<std::uint8_t, 128> high{};  // for byte 0x80 + i, when !utf8
};

// How a terminal of an 8-bit code set sends bytes 0x80-0xFF, for the code sets known
// without the C library's locale (ISO-8859-1, ISO-8859-15, Windows-1252, by any of
// their usual names); nothing for any other.
std::optional<KeyBytes> KeyBytesOfCodeset(std::string_view codeset);

// Bytes typed at the terminal as code page 437 bytes, each character beyond ASCII
// read as `keyBytes` says the terminal sends it; '?' for a character the code page
// lacks; a byte that does not begin whole UTF-8 where UTF-8 is read is itself.
std::string Cp437FromTyped(std::string_view text, const KeyBytes& keyBytes);

}  // namespace console

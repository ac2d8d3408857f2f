#include "charset.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "console/cp437.h"

namespace console {
namespace {

// The ASCII form of every code page 437 byte, 16 a row. Rows 0x00-0x1F and 0x7F
// are the symbols the PC shows for those bytes; they are also what a code page 437
// terminal is sent instead of the control bytes themselves.
constexpr std::string_view kAsciiForms =
    " oo****.#o#oo***"  // 00  blank, faces, card suits, bullets, male/female, notes, sun
    "><|!PS-|^v><+-^v"  // 10  pointers, arrows, double bang, pilcrow, section, bar, angle
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"  // 80  accented letters
    "EaAooouuyOU????f"  // 90
    "aiounNao?--?" "?!<>"  // A0
    "###|++++++|+++++"  // B0  shades, lines
    "++++-++++++++-++"  // C0
    "+++++++++++#####"  // D0  lines, blocks
    "as????u?????????"  // E0  Greek and mathematics
    "=?><???~?..?n2# "; // F0
static_assert(kAsciiForms.size() == 256);

std::string Normalized(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '-' || c == '_') continue;
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::optional<Charset> CharsetOfCodeset(std::string_view codeset) {
    std::string name = Normalized(codeset);
    // The C and POSIX locales name plain ASCII: most terminals that run with them
    // speak UTF-8 today, so they decide nothing.
    if (name.empty() || name == "ANSIX3.41968" || name == "ASCII" || name == "USASCII") return std::nullopt;
    // UTF-8 and code page 437 by the names a setting takes; every other code set
    // (ISO 8859-x, KOI8, Windows code pages, multi-byte sets) gets Ascii.
    return CharsetNamed(codeset).value_or(Charset::Ascii);
}

// The terminal types that BBS terminals announce: SyncTERM's own, the ANSI-BBS
// name, and the terminfo entries of PC terminal programs and the DOS ANSI driver.
bool BbsTerminal(std::string_view term) {
    constexpr std::string_view kPrefixes[] = {"syncterm", "ansi-bbs", "pcansi", "ansi.sys", "nansi.sys"};
    if (term == "ansi") return true;
    return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                       [term](std::string_view prefix) { return term.substr(0, prefix.size()) == prefix; });
}

}  // namespace

std::optional<Charset> CharsetNamed(std::string_view setting) {
    std::string name = Normalized(setting);
    if (name == "UTF8") return Charset::Utf8;
    if (name == "CP437" || name == "IBM437" || name == "437") return Charset::Cp437;
    if (name == "ASCII") return Charset::Ascii;
    return std::nullopt;
}

Charset ChooseCharset(const CharsetClues& clues) {
    if (clues.setting) {
        if (auto named = CharsetNamed(*clues.setting)) return *named;
    }
    // The terminal type names the terminal itself; a locale is often only the
    // default of the system logged in to (a BBS terminal over SSH gets UTF-8 there).
    if (BbsTerminal(clues.term)) return Charset::Cp437;
    if (auto fromLocale = CharsetOfCodeset(clues.codeset)) return *fromLocale;
    return Charset::Utf8;
}

char AsciiForm(std::uint8_t byte) { return kAsciiForms[byte]; }

void AppendCharacter(std::string& out, std::uint8_t byte, Charset charset) {
    switch (charset) {
        case Charset::Utf8: return AppendGlyphUtf8(out, byte);
        case Charset::Cp437:
            // 0xFF shows as a blank anyway; as a byte it is the telnet escape.
            if (byte >= 0x20 && byte != 0x7F && byte != 0xFF) {
                out += static_cast<char>(byte);
                return;
            }
            break;
        case Charset::Ascii: break;
    }
    out += AsciiForm(byte);
}

int CharacterBytes(std::uint8_t byte, Charset charset) {
    if (charset != Charset::Utf8) return 1;
    char32_t c = Cp437Glyph(byte);
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

namespace {

// The character of the whole, shortest-form UTF-8 sequence at `text`'s start, and
// its length; nothing where the bytes are not one.
std::optional<std::pair<char32_t, int>> Utf8At(std::string_view text) {
    const int length = Utf8Length(static_cast<std::uint8_t>(text.front()));
    if (length < 2 || static_cast<std::size_t>(length) > text.size()) return std::nullopt;
    char32_t c = static_cast<std::uint8_t>(text[0]) & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte < 0x80 || byte > 0xBF) return std::nullopt;
        c = (c << 6) | (byte & 0x3F);
    }
    // Overlong forms and surrogate halves are not characters.
    std::string again;
    AppendUtf8(again, c);
    if (again != text.substr(0, length) || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return std::pair{c, length};
}

}  // namespace

std::optional<KeyBytes> KeyBytesOfCodeset(std::string_view codeset) {
    const std::string name = Normalized(codeset);
    const bool latin1 = name == "ISO88591" || name == "LATIN1" || name == "L1";
    const bool latin9 = name == "ISO885915" || name == "LATIN9";
    const bool windows = name == "CP1252" || name == "WINDOWS1252";
    if (!latin1 && !latin9 && !windows) return std::nullopt;
    // All three are ISO-8859-1 from 0xA0 (bytes and code points alike), but for the
    // eight letters and signs that ISO-8859-15 puts in its place; Windows-1252 has
    // characters at 0x80-0x9F, where the ISO sets have C1 controls (no keys).
    constexpr std::pair<std::uint8_t, char32_t> kLatin9[] = {
        {0xA4, U'\u20AC'}, {0xA6, U'\u0160'}, {0xA8, U'\u0161'}, {0xB4, U'\u017D'},
        {0xB8, U'\u017E'}, {0xBC, U'\u0152'}, {0xBD, U'\u0153'}, {0xBE, U'\u0178'},
    };
    constexpr char32_t kWindows80[32] = {
        U'\u20AC', 0,         U'\u201A', U'\u0192', U'\u201E', U'\u2026', U'\u2020', U'\u2021',
        U'\u02C6', U'\u2030', U'\u0160', U'\u2039', U'\u0152', 0,         U'\u017D', 0,
        0,         U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2013', U'\u2014',
        U'\u02DC', U'\u2122', U'\u0161', U'\u203A', U'\u0153', 0,         U'\u017E', U'\u0178',
    };
    KeyBytes keys;
    keys.utf8 = false;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        char32_t c = byte >= 0xA0 ? static_cast<char32_t>(byte) : windows ? kWindows80[byte - 0x80] : 0;
        if (latin9) {
            for (const auto& [at, replaced] : kLatin9) {
                if (at == byte) c = replaced;
            }
        }
        if (c == 0) continue;
        if (const auto cp437 = Cp437FromUnicode(c)) keys.high[byte - 0x80] = *cp437;
    }
    return keys;
}

std::string Cp437FromTyped(std::string_view text, const KeyBytes& keyBytes) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        if (byte < 0x80) {
            shown += text[at++];
        } else if (!keyBytes.utf8) {
            const std::uint8_t cp437 = keyBytes.high[byte - 0x80];
            shown += cp437 != 0 ? static_cast<char>(cp437) : '?';
            ++at;
        } else if (auto character = Utf8At(text.substr(at))) {
            const auto cp437 = Cp437FromUnicode(character->first);
            shown += cp437 ? static_cast<char>(*cp437) : '?';
            at += static_cast<std::size_t>(character->second);
        } else {
            shown += text[at++];
        }
    }
    return shown;
}

}  // namespace console

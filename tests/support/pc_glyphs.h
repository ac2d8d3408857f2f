// The glyph a PC screen shows for each code page 437 byte, written out by hand:
// what the tests expect wherever a byte is drawn, so that a wrong entry in the
// console's own table shows as a difference instead of being copied into the
// expectation. Bytes 0x80-0xFE are the code page's characters, 0x01-0x1F and
// 0x7F the graphics a PC draws for the control codes; 0x00 and 0xFF show blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc_screen {

// One row per high nibble, sixteen glyphs a row, in UTF-8.
inline constexpr std::string_view kGlyphRows[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",    // 0x00
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",    // 0x10
    R"( !"#$%&'()*+,-./)",  // 0x20
    "0123456789:;<=>?",     // 0x30
    "@ABCDEFGHIJKLMNO",     // 0x40
    R"(PQRSTUVWXYZ[\]^_)",  // 0x50
    "`abcdefghijklmno",     // 0x60
    "pqrstuvwxyz{|}~⌂",     // 0x70
    "ÇüéâäàåçêëèïîìÄÅ",     // 0x80
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",     // 0x90
    "áíóúñÑªº¿⌐¬½¼¡«»",     // 0xA0
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",     // 0xB0
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",     // 0xC0
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",     // 0xD0
    "αßΓπΣσµτΦΘΩδ∞φε∩",     // 0xE0
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ",     // 0xF0
};

// The UTF-8 glyph of `byte`.
inline std::string_view Glyph(std::uint8_t byte) {
    const std::string_view row = kGlyphRows[byte >> 4];
    std::size_t at = 0;
    for (int skip = byte & 0x0F; skip >= 0; --skip) {
        const std::size_t start = at;
        do ++at;
        while (at < row.size() && (static_cast<unsigned char>(row[at]) & 0xC0) == 0x80);
        if (skip == 0) return row.substr(start, at - start);
    }
    return {};
}

// The glyphs of a code page 437 text, in UTF-8.
inline std::string GlyphsUtf8(std::string_view cp437) {
    std::string out;
    for (char c : cp437) out += Glyph(static_cast<std::uint8_t>(c));
    return out;
}

}  // namespace pc_screen

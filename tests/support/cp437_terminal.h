// What a code page 437 terminal makes of the bytes it is sent, from sources the
// console does not use: the system's IBM437 charmap for the characters 0x20-0xFF,
// and the PC's graphic forms of 0x01-0x1F and 0x7F as pc_glyphs.h writes them out,
// which a BBS terminal draws for the control bytes it does not act on. Fed through
// `AsCp437Terminal`, libvterm shows what such a terminal shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp437_terminal {

// UTF-8 of the glyph a code page 437 terminal draws for `byte` when it prints it.
const std::array<std::string, 256>& Glyphs();

// The bytes a program sent, as the UTF-8 a terminal emulator takes: ASCII and the
// controls a BBS terminal acts on (NUL, BEL, BS, HT, LF, CR, ESC) as they are,
// every other byte as its glyph. Bytes 0x20-0x7E of an escape sequence map to
// themselves, so sequences pass unchanged.
std::string AsCp437Terminal(std::string_view bytes);

// The code page 437 byte whose glyph a UTF-8 terminal showed ("" and " " are 0x20),
// or -1 when no byte has that glyph.
int ByteOfGlyph(std::string_view utf8);

// The character the console sends for a cell's byte in its code page 437 mode, as
// the README documents it: the byte itself for 0x20-0xFE except 0x7F; 0x00 and 0xFF
// as a blank; the glyph bytes 0x01-0x1F and 0x7F as ASCII stand-ins.
char SentForByte(std::uint8_t byte);

// The first few places where `bytes` carries a control byte that is not part of an
// escape sequence (CSI ... final, or ESC and one byte), other than the bell and the
// line feed of the close; "" when there is none. Also any byte 0x80 and above when
// `asciiOnly`.
std::string StrayBytes(std::string_view bytes, bool asciiOnly);

}  // namespace cp437_terminal

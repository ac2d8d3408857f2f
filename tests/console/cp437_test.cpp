// The console's glyph of every byte against the glyphs written out in the tests;
// UTF-8 of a character at each length's first and last code point, and appended
// after what the string already holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/cp437.h"
#include "pc_glyphs.h"

namespace {

// Drawn, each byte shows its glyph; typed, each glyph of the code page's upper half
// (and the house at 0x7F) comes back as its byte.
TEST(Cp437, EveryByteHasItsPcGlyphBothWays) {
    for (int b = 0; b <= 0xFF; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        std::string drawn;
        console::AppendGlyphUtf8(drawn, byte);
        EXPECT_EQ(drawn, pc_screen::Glyph(byte)) << "byte 0x" << std::hex << b;
    }
    for (int b = 0x7F; b <= 0xFE; ++b) {
        const std::string_view glyph = pc_screen::Glyph(static_cast<std::uint8_t>(b));
        // Two or three bytes: the lead's low bits, then six bits from each byte after it.
        const auto lead = static_cast<unsigned char>(glyph[0]);
        char32_t c = lead < 0xE0 ? lead & 0x1F : lead & 0x0F;
        for (unsigned char u : glyph.substr(1)) c = c << 6 | (u & 0x3F);
        EXPECT_EQ(console::Cp437FromUnicode(c), b) << glyph;
    }
}

TEST(AppendUtf8, EachLengthFromItsFirstToItsLastCharacter) {
    const struct {
        char32_t c;
        std::string bytes;
    } cases[] = {
        {U'\0', std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x2591, "\xE2\x96\x91"},  // light shade, a glyph of the code page
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        console::AppendUtf8(out, c.c);
        EXPECT_EQ(out, "x" + c.bytes) << "U+" << std::hex << static_cast<unsigned>(c.c);
    }
}

}  // namespace

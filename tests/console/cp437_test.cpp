// UTF-8 of a character at each length's first and last code point, and appended
// after what the string already holds.
#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"

namespace {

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

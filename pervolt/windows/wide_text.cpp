/*
 * Converts names both ways through one code point at a time: UTF-16 units are joined into a code
 * point and written as UTF-8, and bytes are decoded, checked and split into units again.
 */
#include "wide_text.h"

#include "console/cp437.h"

namespace pervolt {
namespace {

bool HighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool LowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendWide(std::wstring& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<wchar_t>(c);
        return;
    }
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
}

}  // namespace

std::string BytesFromWide(std::wstring_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char16_t>(text[i]);
        // A half without its partner falls through as its own code. A pair is joined: D83D DE00
        // gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        if (HighSurrogate(c) && i + 1 < text.size() && LowSurrogate(static_cast<char16_t>(text[i + 1]))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(text[++i]) - 0xDC00);
        }
        console::AppendUtf8(out, c);
    }
    return out;
}

std::wstring WideFromBytes(std::string_view bytes) {
    std::wstring out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int length = console::Utf8Length(lead);
        bool whole = length > 0 && i + length <= bytes.size();
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            whole = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms and codes past U+10FFFF are no character; a surrogate is kept.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // The test of whole comes first, so a length that is not positive never indexes kLeast.
        if (!whole || c < kLeast[length] || c > 0x10FFFF) {
            out += L'\uFFFD';
            // Skips one byte, not the length the lead promised, so a good character right after a
            // broken lead is still read.
            ++i;
            continue;
        }
        AppendWide(out, c);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

}  // namespace pervolt

/*
 * Turns a name's bytes into console text, one code page 437 byte for each character, with a
 * question mark for any that the code page lacks.
 */
#include "console/cp437.h"
#include "shown_name.h"
#include "wide_text.h"

namespace pervolt {

std::string ShownName(std::string_view name) {
    std::wstring text = WideFromBytes(name);
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char16_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) ++i;  // one character, in two halves
        auto byte = console::Cp437FromUnicode(c);
        shown += byte ? static_cast<char>(*byte) : '?';
    }
    return shown;
}

}  // namespace pervolt

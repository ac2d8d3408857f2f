#include "encoding.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "console/cp437.h"

namespace console::encoding {
namespace {

const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The code set a locale's name gives ("de_DE.ISO-8859-1@euro"): for a locale the
// machine lacks, which still says what the terminal speaks.
std::string CodesetOfName() {
    const char* name = Variable("LC_ALL");
    if (name == nullptr) name = Variable("LC_CTYPE");
    if (name == nullptr) name = Variable("LANG");
    if (name == nullptr) return {};
    std::string_view text = name;
    std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return {};
    text.remove_prefix(dot + 1);
    return std::string(text.substr(0, text.find('@')));
}

// The locale's own bytes 0x80-0xFF as code page 437 characters, where it has them.
void MapLocaleBytes(locale_t locale, KeyBytes& keys) {
    keys.utf8 = false;
    locale_t before = uselocale(locale);
    for (int i = 0; i < 128; ++i) {
        char byte = static_cast<char>(0x80 + i);
        std::mbstate_t state{};
        wchar_t c = 0;
        if (std::mbrtowc(&c, &byte, 1, &state) != 1) continue;  // a lead byte, or no character
        if (auto cp437 = Cp437FromUnicode(static_cast<char32_t>(c))) keys.high[i] = *cp437;
    }
    uselocale(before);
}

}  // namespace

TerminalEncoding FromEnvironment() {
    TerminalEncoding encoding;
    CharsetClues clues;
    if (const char* setting = Variable(kCharsetVariable)) clues.setting = setting;
    const char* term = std::getenv("TERM");
    clues.term = term != nullptr ? term : "";

    // The user's locale is read into a locale object of its own: the process keeps
    // the C locale, so no library call changes its behaviour with it.
    locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t{});
    std::string codeset = locale != locale_t{} ? nl_langinfo_l(CODESET, locale) : CodesetOfName();
    clues.codeset = codeset;
    encoding.charset = ChooseCharset(clues);

    if (encoding.charset == Charset::Cp437) {
        encoding.keys.utf8 = false;
        for (int i = 0; i < 128; ++i) encoding.keys.high[i] = static_cast<std::uint8_t>(0x80 + i);
    } else if (encoding.charset == Charset::Ascii && ChooseCharset({std::nullopt, codeset, ""}) == Charset::Ascii) {
        // Keys come in the locale's own bytes. Without the locale on this machine
        // there is no table for them: ASCII keys only. (Forced ASCII output on a
        // UTF-8 or C locale keeps reading UTF-8, as the terminal still sends it.)
        if (locale != locale_t{}) MapLocaleBytes(locale, encoding.keys);
        else encoding.keys.utf8 = false;
    }
    if (locale != locale_t{}) freelocale(locale);
    return encoding;
}

}  // namespace console::encoding

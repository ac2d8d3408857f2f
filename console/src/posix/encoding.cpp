#include "encoding.h"

#include <langinfo.h>
#include <clocale>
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

// The locale's own bytes 0x80-0xFF as code page 437 characters, where it has them;
// the user's locale is the C library's current one while this runs.
void MapLocaleBytes(KeyBytes& keys) {
    keys.utf8 = false;
    for (int i = 0; i < 128; ++i) {
        char byte = static_cast<char>(0x80 + i);
        std::mbstate_t state{};
        wchar_t c = 0;
        if (std::mbrtowc(&c, &byte, 1, &state) != 1) continue;  // a lead byte, or no character
        if (auto cp437 = Cp437FromUnicode(static_cast<char32_t>(c))) keys.high[i] = *cp437;
    }
}

}  // namespace

TerminalEncoding FromEnvironment() {
    TerminalEncoding encoding;
    CharsetClues clues;
    if (const char* setting = Variable(kCharsetVariable)) clues.setting = setting;
    const char* term = std::getenv("TERM");
    clues.term = term != nullptr ? term : "";

    // The user's locale is taken only for this: the process goes back to the locale
    // it had (the C locale), so that no other library call behaves differently.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string before = current != nullptr ? current : "C";
    const bool userLocale = std::setlocale(LC_CTYPE, "") != nullptr;
    const std::string codeset = userLocale ? nl_langinfo(CODESET) : CodesetOfName();
    clues.codeset = codeset;
    encoding.charset = ChooseCharset(clues);

    if (encoding.charset == Charset::Cp437) {
        encoding.keys.utf8 = false;
        for (int i = 0; i < 128; ++i) encoding.keys.high[i] = static_cast<std::uint8_t>(0x80 + i);
    } else if (encoding.charset == Charset::Ascii && ChooseCharset({std::nullopt, codeset, ""}) == Charset::Ascii) {
        // Keys come in the locale's own bytes. Without the locale on this machine
        // there is no table for them: ASCII keys only. (Forced ASCII output on a
        // UTF-8 or C locale keeps reading UTF-8, as the terminal still sends it.)
        if (userLocale) MapLocaleBytes(encoding.keys);
        else encoding.keys.utf8 = false;
    }
    std::setlocale(LC_CTYPE, before.c_str());
    return encoding;
}

}  // namespace console::encoding

#include "encoding.h"

#include <langinfo.h>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

#include "console/cp437.h"

namespace console::encoding {
namespace {

const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The locale's name for character types, as the C library picks it: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty; "" for none.
std::string_view LocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* name = Variable(variable)) return name;
    }
    return {};
}

// The code set a locale's name gives ("de_DE.ISO-8859-1@euro"), installed or not;
// "" where the name has none.
std::string_view CodesetOfName(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    name.remove_prefix(dot + 1);
    return name.substr(0, name.find('@'));
}

// Whether a locale's name says nothing of a code set that the C library could tell:
// the C and POSIX locales, and none at all.
bool PlainLocale(std::string_view name) { return name.empty() || name == "C" || name == "POSIX"; }

// Asks the C library, through the locale itself, for what the name does not say:
// the code set of a locale named without one ("de_DE"), and the bytes of an 8-bit
// code set it has no table here for. Only where the machine has the locale; the
// process goes back to the locale it had (the C locale), so that no other library
// call behaves differently.
class InstalledLocale {
public:
    InstalledLocale() {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        before_ = current != nullptr ? current : "C";
        loaded_ = std::setlocale(LC_CTYPE, "") != nullptr;
    }
    ~InstalledLocale() { std::setlocale(LC_CTYPE, before_.c_str()); }
    InstalledLocale(const InstalledLocale&) = delete;
    InstalledLocale& operator=(const InstalledLocale&) = delete;

    bool Loaded() const { return loaded_; }
    std::string Codeset() const { return loaded_ ? nl_langinfo(CODESET) : ""; }

    // The locale's own bytes 0x80-0xFF as code page 437 characters, where it has them.
    KeyBytes Keys() const {
        KeyBytes keys;
        keys.utf8 = false;
        if (!loaded_) return keys;  // no table for them: ASCII keys only
        for (int i = 0; i < 128; ++i) {
            char byte = static_cast<char>(0x80 + i);
            std::mbstate_t state{};
            wchar_t c = 0;
            if (std::mbrtowc(&c, &byte, 1, &state) != 1) continue;  // a lead byte, or no character
            if (auto cp437 = Cp437FromUnicode(static_cast<char32_t>(c))) keys.high[i] = *cp437;
        }
        return keys;
    }

private:
    std::string before_;
    bool loaded_ = false;
};

}  // namespace

TerminalEncoding FromEnvironment() {
    TerminalEncoding encoding;
    CharsetClues clues;
    if (const char* setting = Variable(kCharsetVariable)) clues.setting = setting;
    const char* term = std::getenv("TERM");
    clues.term = term != nullptr ? term : "";

    // The code set is read from the locale's name, as the terminal's user gave it,
    // whether the machine has that locale or not; loading a locale costs a run
    // several opens and over 100 kB, so only a name without a code set is asked of
    // the C library.
    const std::string_view name = LocaleName();
    // Loaded once at most, for the code set and the keys both.
    std::optional<InstalledLocale> installed;
    const auto locale = [&installed]() -> const InstalledLocale& {
        if (!installed) installed.emplace();
        return *installed;
    };
    std::string codeset(CodesetOfName(name));
    if (codeset.empty() && !PlainLocale(name)) codeset = locale().Codeset();
    clues.codeset = codeset;
    encoding.charset = ChooseCharset(clues);

    if (encoding.charset == Charset::Cp437) {
        encoding.keys.utf8 = false;
        for (int i = 0; i < 128; ++i) encoding.keys.high[i] = static_cast<std::uint8_t>(0x80 + i);
    } else if (encoding.charset == Charset::Ascii && ChooseCharset({std::nullopt, codeset, ""}) == Charset::Ascii) {
        // Keys come in the locale's own bytes. (Forced ASCII output on a UTF-8 or C
        // locale keeps reading UTF-8, as the terminal still sends it.)
        if (const auto known = KeyBytesOfCodeset(codeset)) encoding.keys = *known;
        else encoding.keys = locale().Keys();
    }
    return encoding;
}

}  // namespace console::encoding

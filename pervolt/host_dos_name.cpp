#include "host_dos_name.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "console/cp437.h"

namespace pervolt {

std::optional<DosNameForm> DosNameFormNamed(std::string_view setting) {
    std::string word;
    for (char c : setting) {
        if (c != '-' && c != '_') word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (word.empty()) return kDefaultDosNameForm;
    if (word == "bytes") return DosNameForm::Bytes;
    if (word == "utf8") return DosNameForm::Utf8;
    return std::nullopt;
}

std::optional<DosNameForm> DosNameFormOfEnvironment() {
    const char* setting = std::getenv(kDosNamesVariable);
    if (setting == nullptr) return kDefaultDosNameForm;
    const auto form = DosNameFormNamed(setting);
    if (!form) {
        std::fprintf(stderr, "pervolt: %s=%s is not a form of DOS names; use bytes or utf-8\n", kDosNamesVariable,
                     setting);
    }
    return form;
}

std::string HostDosName(std::string_view dosName, DosNameForm form) {
    if (form == DosNameForm::Bytes) return HostByteName(dosName);
    std::string name;
    for (char c : dosName) {
        const auto byte = static_cast<std::uint8_t>(c);
        // 0xFF is the non-breaking space, though the screen shows it as a plain blank.
        if (byte == 0xFF) {
            console::AppendUtf8(name, U'\u00A0');
        } else if (byte >= 0x80) {
            console::AppendGlyphUtf8(name, byte);
        } else {
            name += c;
        }
    }
    return name;
}

}  // namespace pervolt

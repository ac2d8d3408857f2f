#include "terminal_capabilities.h"

#include <cctype>
#include <string>

namespace console {
namespace {

std::string Lowered(std::string_view text) {
    std::string out;
    // A negative char other than EOF is undefined input for std::tolower, hence the cast first.
    for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Unrecognized text, even empty, yields nullopt rather than false, so the caller's guess still
// applies.
std::optional<bool> YesOrNo(std::string_view setting) {
    const std::string value = Lowered(setting);
    if (value == "yes" || value == "on" || value == "1") return true;
    if (value == "no" || value == "off" || value == "0") return false;
    return std::nullopt;
}

}  // namespace

TerminalCapabilities CapabilitiesOf(const TerminalClues& clues) {
    TerminalCapabilities capabilities;
    if (clues.colorterm == "truecolor" || clues.colorterm == "24bit") {
        capabilities.colors = ColorDepth::Direct;
    } else if (!clues.colorterm.empty() || clues.term.ends_with("-256color") ||
               clues.term.find("-256color-") != std::string_view::npos) {  // screen-256color-bce
        capabilities.colors = ColorDepth::Indexed256;
    }

    const std::optional<bool> setting = clues.eraseSetting ? YesOrNo(*clues.eraseSetting) : std::nullopt;
    // GNU screen's own types ("screen", "screen-256color", "screen.xterm-256color" ...)
    // erase in the terminal's colors unless their name says bce ("screen-bce").
    const bool screenType = clues.term == "screen" || clues.term.starts_with("screen-") || clues.term.starts_with("screen.");
    const bool gnuScreen = screenType && clues.term.find("bce") == std::string_view::npos;
    capabilities.erasesInBackground = setting.value_or(!gnuScreen || clues.tmux);
    return capabilities;
}

}  // namespace console

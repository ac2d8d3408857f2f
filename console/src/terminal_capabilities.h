// What a terminal does beyond the 16 ANSI colors and an erase in the current
// background, as its type and the environment tell. Pure: the caller reads the
// environment.
#pragma once

#include <optional>
#include <string_view>

namespace console {

enum class ColorDepth {
    Ansi16,      // SGR 30-37, 90-97, 40-47: brown shows as the palette's dark yellow
    Indexed256,  // the same, and brown by its index in the 256-color palette
    Direct,      // 24-bit: every color as its exact VGA value
};

struct TerminalCapabilities {
    ColorDepth colors = ColorDepth::Ansi16;
    // An erase clears in the current background (BCE). Where it does not, erased
    // cells take the terminal's own colors, and blanks in any other color must be
    // written.
    bool erasesInBackground = true;
};

// The environment variable that says whether the terminal erases in the current
// background: "no" (or "off", "0") or "yes" (or "on", "1"), in any case.
inline constexpr const char* kEraseVariable = "ORVANE_BCE";

// What a run's environment says about the terminal.
struct TerminalClues {
    std::string_view term;                         // TERM, "" when unset
    std::string_view colorterm;                    // COLORTERM, "" when unset
    bool tmux = false;                             // TMUX set: the terminal is tmux's
    std::optional<std::string_view> eraseSetting;  // the erase variable, if set
};

// Colors: COLORTERM "truecolor" or "24bit" gives Direct; any other COLORTERM, or a
// TERM ending in "-256color" (or with "-256color-" in it: "screen-256color-bce"),
// Indexed256; else Ansi16. Erasing: the erase variable
// where it says yes or no; else not for GNU screen's terminal types ("screen",
// "screen-*", "screen.*", with no "bce" in the name) outside tmux, which announces
// the same types but erases in the background; else it does.
TerminalCapabilities CapabilitiesOf(const TerminalClues& clues);

}  // namespace console

// The screen the terminal probe draws, through the console's public operations
// only: shared by the probe and the tests, which draw it headless to know what
// the terminal must show.
#pragma once

#include <string_view>

namespace probe {

// Text in all 128 color pairs, every character byte put directly (blink among
// them), lines that scroll the screen, a prompt, and a short tone.
void DrawProbeScreen();

// Lines the probe writes as whole lines of text, in order.
inline constexpr std::string_view kProbeLines[] = {
    " Terminal probe \xB3 all colors \xB3 all characters ",
    "scrolling line 1",
    "scrolling line 2 \xC9\xCD\xBB",
    "scrolling line 3",
};
inline constexpr std::string_view kPrompt = "Ready> ";

}  // namespace probe

// What the environment tells of a terminal's colors and of how it erases, each row
// a whole environment.
#include "terminal_capabilities.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace console {
namespace {

TEST(TerminalCapabilities, EachEnvironmentGetsItsColorsAndErase) {
    constexpr auto kUnset = std::nullopt;
    const struct {
        std::string_view term, colorterm;
        bool tmux;
        std::optional<std::string_view> eraseSetting;
        ColorDepth colors;
        bool erases;
    } rows[] = {
        {"xterm", "", false, kUnset, ColorDepth::Ansi16, true},
        {"xterm-256color", "", false, kUnset, ColorDepth::Indexed256, true},
        {"xterm", "truecolor", false, kUnset, ColorDepth::Direct, true},
        {"xterm-256color", "24bit", false, kUnset, ColorDepth::Direct, true},
        {"xterm", "rxvt-xpm", false, kUnset, ColorDepth::Indexed256, true},  // any other COLORTERM
        {"xterm-256colors", "", false, kUnset, ColorDepth::Ansi16, true},
        // GNU screen's types erase in the terminal's own colors; tmux announces the
        // same types but erases in the background.
        {"screen", "", false, kUnset, ColorDepth::Ansi16, false},
        {"screen.xterm-256color", "", false, kUnset, ColorDepth::Indexed256, false},
        {"screen", "", true, kUnset, ColorDepth::Ansi16, true},
        {"screen-256color", "", false, kUnset, ColorDepth::Indexed256, false},
        {"screen.linux", "", false, kUnset, ColorDepth::Ansi16, false},
        {"screen-16color", "", false, kUnset, ColorDepth::Ansi16, false},
        {"screen-256color", "", true, kUnset, ColorDepth::Indexed256, true},
        // Those whose name says bce erase in the background, as terminfo has it.
        {"screen-bce", "", false, kUnset, ColorDepth::Ansi16, true},
        {"screen-256color-bce", "", false, kUnset, ColorDepth::Indexed256, true},
        {"screen.xterm-bce", "", false, kUnset, ColorDepth::Ansi16, true},
        {"screenful", "", false, kUnset, ColorDepth::Ansi16, true},  // not one of screen's types
        // The setting says so for any terminal, either way, in any case.
        {"xterm", "", false, "no", ColorDepth::Ansi16, false},
        {"xterm", "", false, "OFF", ColorDepth::Ansi16, false},
        {"xterm", "", true, "0", ColorDepth::Ansi16, false},
        {"screen", "", false, "Yes", ColorDepth::Ansi16, true},
        {"screen", "", false, "1", ColorDepth::Ansi16, true},
        {"screen", "", false, "maybe", ColorDepth::Ansi16, false},  // names nothing: not there
        {"", "", false, kUnset, ColorDepth::Ansi16, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "TERM " << row.term << ", COLORTERM " << row.colorterm << ", TMUX "
                                        << row.tmux << ", setting " << row.eraseSetting.value_or("(unset)"));
        const TerminalCapabilities got = CapabilitiesOf({row.term, row.colorterm, row.tmux, row.eraseSetting});
        EXPECT_EQ(got.colors, row.colors);
        EXPECT_EQ(got.erasesInBackground, row.erases);
    }
}

}  // namespace
}  // namespace console

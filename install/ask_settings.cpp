#include "ask_settings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "color_codes.h"
#include "console/console.h"
#include "io_failure.h"
#include "screen_helpers.h"

namespace installer {
namespace {

struct Prompt {
    std::uint8_t row;
    std::string_view label;  // 20 characters, the last a blank
    bool mapped;             // a color: a chart key becomes its SGR parameters
};

// In the order of kSettingsOrder.
constexpr std::array<Prompt, 6> kPrompts{{
    {6, "Border Color      : ", true},
    {7, "Date/Number Color : ", true},
    {8, "Subject Color     : ", true},
    {9, "Text Color        : ", true},
    {10, "Prompt Color      : ", true},
    {11, "CR Prompt         : ", false},
}};

constexpr std::uint8_t kLabelColumn = 24;
constexpr std::uint8_t kLabelColor = 3;   // cyan
constexpr std::uint8_t kAnswerColor = 11;  // light cyan

}  // namespace

InstallSettings AskSettings() {
    InstallSettings settings;
    for (std::size_t i = 0; i < kPrompts.size(); ++i) {
        const Prompt& prompt = kPrompts[i];
        SetColors(kLabelColor, 0);
        WriteAt(kLabelColumn, prompt.row, prompt.label);
        SetColors(kAnswerColor, 0);
        std::optional<std::string> line = console::ReadLine();
        const auto answer = static_cast<std::uint16_t>(i + 1);
        StopOnIoFailure(line ? IoOutcome{} : IoOutcome{kReadFailure, IoStep::Read, answer});
        std::string& field = settings.*kSettingsOrder[i];
        // Mapped before the next label is written; the echo stays as typed.
        field = prompt.mapped ? MapColorCode(*line) : std::move(*line);
    }
    return settings;
}

}  // namespace installer

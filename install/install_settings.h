// The six answers of one installer run, in prompt order, which is also the order
// of the settings file's lines.
#pragma once

#include <array>
#include <string>

namespace installer {

struct InstallSettings {
    std::string BorderColor;
    std::string DateNumberColor;
    std::string SubjectColor;
    std::string TextColor;
    std::string PromptColor;
    std::string CrPrompt;
};

// The fields in prompt and file order.
inline constexpr std::array<std::string InstallSettings::*, 6> kSettingsOrder{
    &InstallSettings::BorderColor, &InstallSettings::DateNumberColor, &InstallSettings::SubjectColor,
    &InstallSettings::TextColor,   &InstallSettings::PromptColor,     &InstallSettings::CrPrompt,
};

}  // namespace installer

/*
 * Joins the fields into lines in kSettingsOrder, and turns a byte offset back into its line.
 */
#include "settings_content.h"

#include <algorithm>

namespace installer {

std::string SettingsFileContent(const InstallSettings& settings) {
    std::string content;
    for (std::string InstallSettings::*field : kSettingsOrder) {
        content += settings.*field;
        content += "\r\n";
    }
    return content;
}

std::uint16_t LineAtOffset(std::string_view content, std::size_t offset) {
    std::string_view before = content.substr(0, std::min(offset, content.size()));
    auto endedLines = std::count(before.begin(), before.end(), '\n');
    // At the content's end, six line ends give 6 + 1 = 7, capped to 6, the last line.
    return static_cast<std::uint16_t>(std::min<std::ptrdiff_t>(endedLines + 1, kSettingsOrder.size()));
}

}  // namespace installer

// The bytes of "TALVN.CFG", the same on every platform: the six fields in file order,
// each as its bytes stand and followed by CR LF, nothing before, between or after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "install_settings.h"

namespace installer {

std::string SettingsFileContent(const InstallSettings& settings);

// The line (1-6) that holds byte `offset` of `content`: where a write that stopped
// there stopped, for the report's location.
std::uint16_t LineAtOffset(std::string_view content, std::size_t offset);

}  // namespace installer

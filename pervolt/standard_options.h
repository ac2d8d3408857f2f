// "--help" and "--version" as the converter's one argument: the usage or the
// version on standard output and status 0, before the console touches the
// terminal. A file of either name is still reachable as ./--help.
#pragma once

#include <optional>
#include <string_view>

namespace pervolt {

// The converter's text to print when `argument` is "--help" or "--version", else
// nothing (console::PrintStandardOption prints it).
std::optional<std::string_view> StandardOptionText(std::string_view argument);

}  // namespace pervolt

// "--help" and "--version" as the converter's one argument: the usage or the
// version on standard output and status 0, before the console touches the
// terminal. A file of either name is still reachable as ./--help.
#pragma once

#include <optional>
#include <string_view>

namespace pervolt {

// The text to print when `argument` is "--help" or "--version", else nothing.
std::optional<std::string_view> StandardOptionText(std::string_view argument);

// Prints `text` on standard output: 0 when it all got there, else 1.
int PrintStandardOption(std::string_view text);

}  // namespace pervolt

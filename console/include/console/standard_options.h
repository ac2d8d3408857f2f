// "--help" and "--version", which every command-line tool answers when it is the one
// argument: the program's usage or version on standard output and status 0, before
// the console touches the terminal.
#pragma once

#include <optional>
#include <string_view>

namespace console {

// `usage` when `argument` is "--help", `version` when it is "--version", else nothing.
std::optional<std::string_view> StandardOptionText(std::string_view argument, std::string_view usage,
                                                   std::string_view version);

// Prints `text` on standard output: 0 when it all got there, else 1.
int PrintStandardOption(std::string_view text);

}  // namespace console

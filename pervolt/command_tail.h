// The converter's command line rule: the arguments are the runs of bytes above
// 0x20 in the command tail; every blank, tab or other control byte separates them,
// and quotes are ordinary characters.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pervolt {

// One command tail from arguments that arrive already split (a POSIX argv): joined
// with single blanks, so that SplitCommandTail applies the converter's own rule to
// them as it does to a command line handed over whole.
std::string JoinCommandTail(std::span<const std::string_view> arguments);

// The arguments of a command tail, as views into `tail`.
std::vector<std::string_view> SplitCommandTail(std::string_view tail);

}  // namespace pervolt

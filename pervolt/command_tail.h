// The converter's command line rule: the arguments are the runs of bytes above
// 0x20 in the command tail; every blank, tab or other control byte separates them,
// and quotes are ordinary characters.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pervolt {

// The command tail as the old platform handed it over, formed from arguments that
// arrive already split: joined with single blanks.
std::string JoinCommandTail(std::span<const std::string_view> arguments);

// The arguments of a command tail, as views into `tail`.
std::vector<std::string_view> SplitCommandTail(std::string_view tail);

}  // namespace pervolt

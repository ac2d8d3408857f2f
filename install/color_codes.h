// The color keys of the chart and the ANSI SGR parameter strings they stand for.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace installer {

struct ColorCode {
    std::string_view keys;   // each one-character key of the row: a digit, or a letter in both cases
    std::string_view value;  // the SGR parameters that select that color as foreground
};

extern const std::array<ColorCode, 15> ColorCodeTable;

// The table value whose key is the whole answer, else the answer unchanged.
std::string MapColorCode(std::string_view answer);

}  // namespace installer

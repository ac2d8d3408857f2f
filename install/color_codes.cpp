#include "color_codes.h"

namespace installer {

// Chart colors 1-15 in order; 0 resets, 1 selects the bright half, 30-37 the
// foreground in ANSI order (yellow at normal intensity is the PC's brown).
const std::array<ColorCode, 15> ColorCodeTable{{
    {"1", "0;34"},
    {"2", "0;32"},
    {"3", "0;36"},
    {"4", "0;31"},
    {"5", "0;35"},
    {"6", "0;33"},
    {"7", "0;37"},
    {"8", "0;1;30"},
    {"9", "0;1;34"},
    {"Aa", "0;1;32"},
    {"Bb", "0;1;36"},
    {"Cc", "0;1;31"},
    {"Dd", "0;1;35"},
    {"Ee", "0;1;33"},
    {"Ff", "0;1;37"},
}};

std::string MapColorCode(std::string_view answer) {
    // Every key is one character, so only a one-character answer can match; a
    // value is never itself a key, so one lookup gives the final text.
    if (answer.size() == 1) {
        for (const ColorCode& row : ColorCodeTable) {
            if (row.keys.find(answer.front()) != std::string_view::npos) return std::string(row.value);
        }
    }
    return std::string(answer);
}

}  // namespace installer

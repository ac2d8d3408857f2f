/*
 * Runs MapColorCode over one table and compares each result exactly, covering the fifteen chart
 * keys, the letters in both cases, and answers that must come back unchanged.
 */
#include "color_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace installer {
namespace {

// The NUL row needs std::string(1, '\0'), since a "\0" literal would construct an empty string and
// only repeat the "" row. Rows are independent.
TEST(MapColorCode, ChartKeysBecomeSgrParametersAndEverythingElseStaysAsTyped) {
    const struct {
        std::string answer;
        std::string stored;
    } cases[] = {
        {"1", "0;34"},   {"2", "0;32"},     {"3", "0;36"},     {"4", "0;31"},     {"5", "0;35"},
        {"6", "0;33"},   {"7", "0;37"},     {"8", "0;1;30"},   {"9", "0;1;34"},   {"A", "0;1;32"},
        {"a", "0;1;32"}, {"B", "0;1;36"},   {"b", "0;1;36"},   {"C", "0;1;31"},   {"c", "0;1;31"},
        {"D", "0;1;35"}, {"d", "0;1;35"},   {"E", "0;1;33"},   {"e", "0;1;33"},   {"F", "0;1;37"},
        {"f", "0;1;37"},
        // Black has no key, and only the whole answer counts: nothing is trimmed or parsed.
        {"0", "0"},      {"10", "10"},      {"G", "G"},        {"g", "g"},        {" 1", " 1"},
        {"1 ", "1 "},    {"AA", "AA"},      {"0;1;31", "0;1;31"}, {"0;34", "0;34"}, {"", ""},
        {std::string(1, '\0'), std::string(1, '\0')}, {"\xDB", "\xDB"},
    };
    for (const auto& c : cases) EXPECT_EQ(MapColorCode(c.answer), c.stored) << "answer \"" << c.answer << '"';
}

}  // namespace
}  // namespace installer

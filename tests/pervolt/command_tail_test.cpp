// The argument rule: arguments handed over already split are joined with single
// blanks, then the tail is split on every byte of 0x20 and below.
#include "command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using Words = std::vector<std::string>;

Words ArgumentsOf(const std::vector<std::string_view>& argv) {
    std::string tail = pervolt::JoinCommandTail(argv);
    Words words;
    // Each word is copied into a string because the tail it was split from is local and ends with
    // this function.
    for (std::string_view w : pervolt::SplitCommandTail(tail)) words.emplace_back(w);
    return words;
}

struct Case {
    const char* what;
    std::vector<std::string_view> argv;
    Words arguments;
};

TEST(CommandTail, SplitsTheJoinedTailOnBlanksAndControlBytes) {
    // The low-byte case gives its length, 7, and breaks its literals after each escape, since
    // "\x01B" would be read as one hex number. There 0x01 and 0x1F separate while 0x7F stays in
    // the name. Quotes don't group: the quoted name comes out as two words.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one empty argument", {""}, {}},
        {"only separators", {" \t", "\r\n"}, {}},
        {"one name", {"NEWS.ANS"}, {"NEWS.ANS"}},
        {"two names", {"A.ANS", "B.ANS"}, {"A.ANS", "B.ANS"}},
        {"blanks and tabs around", {" \tNEWS.ANS\t "}, {"NEWS.ANS"}},
        {"empty arguments around", {"", "NEWS.ANS", ""}, {"NEWS.ANS"}},
        {"quoted name with a blank", {"\"MY NEWS.ANS\""}, {"\"MY", "NEWS.ANS\""}},
        {"every low byte separates", {std::string_view("A\x01" "B\x1F" "C\x7F" "D", 7)}, {"A", "B", "C\x7F" "D"}},
        {"high bytes belong to names", {"\x80\xFF", "\xA0"}, {"\x80\xFF", "\xA0"}},
        {"a directory prefix stays", {"../Other/News.Ans"}, {"../Other/News.Ans"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ArgumentsOf(c.argv), c.arguments) << c.what;
}

TEST(CommandTail, JoinsWithSingleBlanks) {
    // The empty argument still gets its blank on either side: A, blank, nothing, blank, B makes
    // four bytes. Splitting later drops the gap.
    const std::vector<std::string_view> argv{"A", "", "B"};
    EXPECT_EQ(pervolt::JoinCommandTail(argv), "A  B");
}

}  // namespace

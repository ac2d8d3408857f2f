// The installer's example run as the end-to-end tests and the benchmarks drive it:
// the answers given to its six prompts, the settings file they make, and how a
// prompt shows in a pseudo-terminal.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "pty_terminal.h"

namespace installer_runs {

// One answer for each prompt, in the order the prompts come.
inline constexpr std::array<std::string_view, 6> kAnswersByPrompt = {"1", "e", "B", "7", "0;1;31", "Example"};

namespace detail {

inline constexpr std::size_t kAnswerBytes = [] {
    std::size_t bytes = 0;
    for (std::string_view answer : kAnswersByPrompt) bytes += answer.size();
    return bytes;
}();

// The answers one after another, each followed by `end`.
constexpr std::array<char, kAnswerBytes + kAnswersByPrompt.size()> EachAnswerEndedBy(char end) {
    std::array<char, kAnswerBytes + kAnswersByPrompt.size()> text{};
    std::size_t at = 0;
    for (std::string_view answer : kAnswersByPrompt) {
        for (char c : answer) text[at++] = c;
        text[at++] = end;
    }
    return text;
}

inline constexpr auto kAnswerLines = EachAnswerEndedBy('\n');
inline constexpr auto kAnswerKeys = EachAnswerEndedBy('\r');

}  // namespace detail

// The same answers piped in, one line each.
inline constexpr std::string_view kExampleAnswers(detail::kAnswerLines.data(), detail::kAnswerLines.size());
// The same answers typed at the keyboard, each ended by Enter.
inline constexpr std::string_view kExampleKeys(detail::kAnswerKeys.data(), detail::kAnswerKeys.size());
// The "TALVN.CFG" they make.
inline constexpr char kExampleFile[] = "0;34\r\n0;1;33\r\n0;1;36\r\n0;37\r\n0;1;31\r\nExample\r\n";

// Each prompt's label, one row each from the first prompt's row on; the answer is
// typed right after it.
inline constexpr std::array<std::string_view, 6> kPromptLabels = {
    "Border Color      : ", "Date/Number Color : ", "Subject Color     : ",
    "Text Color        : ", "Prompt Color      : ", "CR Prompt         : ",
};
inline constexpr int kFirstPromptRow = 6;
inline constexpr int kLabelColumn = 24;
inline constexpr int kAnswerColumn = 44;

// The characters of `length` cells from column x of row y, blanks for empty cells.
inline std::string Cells(const pty_terminal::Session& s, int x, int y, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        std::string cell = s.Cell(x + i, y).text;
        text += cell.empty() ? " " : cell;
    }
    return text;
}

// Whether prompt `index` (0-5) shows, with the cursor waiting for its answer.
inline bool AtPrompt(const pty_terminal::Session& s, int index) {
    const int row = kFirstPromptRow + index;
    const std::string_view label = kPromptLabels[static_cast<std::size_t>(index)];
    return Cells(s, kLabelColumn, row, static_cast<int>(label.size())) == label && s.CursorRow() == row &&
           s.CursorColumn() == kAnswerColumn;
}

}  // namespace installer_runs

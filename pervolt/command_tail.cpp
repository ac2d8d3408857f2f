/*
 * Joins arguments with blanks and splits the text again, so an argument holding a blank comes back
 * as two.
 */
#include "command_tail.h"

namespace pervolt {
namespace {

// Without the cast, 0xFF would be -1 where char is signed, and would separate.
bool Separates(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::string JoinCommandTail(std::span<const std::string_view> arguments) {
    std::string tail;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // An empty argument still adds its blank, which the split then skips.
        if (i > 0) tail += ' ';
        tail += arguments[i];
    }
    return tail;
}

std::vector<std::string_view> SplitCommandTail(std::string_view tail) {
    std::vector<std::string_view> arguments;
    std::size_t at = 0;
    while (at < tail.size()) {
        if (Separates(tail[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < tail.size() && !Separates(tail[end])) ++end;
        arguments.push_back(tail.substr(at, end - at));
        at = end;
    }
    return arguments;
}

}  // namespace pervolt

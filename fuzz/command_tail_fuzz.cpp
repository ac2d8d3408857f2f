// The converter's command line rule over any argument list: the arguments joined
// into a command tail and split again.
//
// Input: the arguments, each a length byte followed by up to that many bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "command_tail.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

bool Separates(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// `text` without its separators.
std::string WithoutSeparators(std::string_view text) {
    std::string kept;
    for (char c : text) {
        if (!Separates(c)) kept += c;
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string_view> arguments;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        std::size_t length = static_cast<std::uint8_t>(rest.front());
        rest.remove_prefix(1);
        length = std::min(length, rest.size());
        arguments.push_back(rest.substr(0, length));
        rest.remove_prefix(length);
    }

    const std::string tail = pervolt::JoinCommandTail(arguments);
    const std::vector<std::string_view> words = pervolt::SplitCommandTail(tail);

    // Each word is a maximal run of bytes above 0x20, found in the tail in order.
    std::size_t after = 0;  // where the previous word ended
    std::string joined;
    for (std::string_view word : words) {
        Check(!word.empty());
        Check(word.data() >= tail.data() && word.data() + word.size() <= tail.data() + tail.size());
        const std::size_t at = static_cast<std::size_t>(word.data() - tail.data());
        const std::size_t end = at + word.size();
        Check(at >= after);
        for (char c : word) Check(!Separates(c));
        Check(at == 0 || Separates(tail[at - 1]));
        Check(end == tail.size() || Separates(tail[end]));
        // Only separators between two words.
        for (std::size_t i = after; i < at; ++i) Check(Separates(tail[i]));
        after = end;
        joined += word;
    }
    for (std::size_t i = after; i < tail.size(); ++i) Check(Separates(tail[i]));

    // Nothing is lost but the separators of the arguments (the checks above already
    // make the words the tail without its separators).
    std::string arguedBytes;
    bool plain = true;  // every argument non-empty and free of separators
    for (std::string_view argument : arguments) {
        arguedBytes += WithoutSeparators(argument);
        plain = plain && !argument.empty() && WithoutSeparators(argument).size() == argument.size();
    }
    Check(joined == arguedBytes);
    if (plain) Check(words == arguments);
    return 0;
}

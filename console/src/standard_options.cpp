#include "console/standard_options.h"

#include <cstdio>

namespace console {

std::optional<std::string_view> StandardOptionText(std::string_view argument, std::string_view usage,
                                                   std::string_view version) {
    if (argument == "--help") return usage;
    if (argument == "--version") return version;
    return std::nullopt;
}

int PrintStandardOption(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace console

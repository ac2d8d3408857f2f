#include "standard_options.h"

#include <cstdio>

namespace pervolt {

namespace {

constexpr std::string_view kUsage =
    "Usage: pervolt FILENAME\n"
    "Renames the ANSI screen file FILENAME to the news file name (TALVORN and three\n"
    "0xFF bytes) in the current directory. It never replaces a file and never reads or\n"
    "changes the file's content.\n"
    "\n"
    "  pervolt FILENAME    install FILENAME as the news file\n"
    "  pervolt --help      this text\n"
    "  pervolt --version   the version\n"
    "\n"
    "A file named --help or --version is given as ./--help or ./--version.\n"
    "See orvane-pervolt(1).\n";

constexpr std::string_view kVersion = "pervolt (orvane) " ORVANE_VERSION "\n";

}  // namespace

std::optional<std::string_view> StandardOptionText(std::string_view argument) {
    if (argument == "--help") return kUsage;
    if (argument == "--version") return kVersion;
    return std::nullopt;
}

int PrintStandardOption(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace pervolt

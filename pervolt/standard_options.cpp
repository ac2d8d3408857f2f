#include "standard_options.h"

#include "console/standard_options.h"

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
    return console::StandardOptionText(argument, kUsage, kVersion);
}

}  // namespace pervolt

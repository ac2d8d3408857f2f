// install: asks the news program's display settings and writes "TALVN.CFG".
// Command-line arguments are ignored, except that "--help" or "--version" as the
// one argument prints the usage or the version and ends, before the console
// touches the terminal.
#include <string_view>

#include "console/console.h"
#include "console/standard_options.h"
#include "installer_flow.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: install\n"
    "Shows the title screen and color chart, asks five display colors and the CR Prompt\n"
    "text, and writes them as the six lines of TALVN.CFG in the current directory.\n"
    "Run it from the news program's directory. Other arguments are ignored.\n"
    "\n"
    "  install < answers.txt   one answer a line, output as plain text when not a terminal\n"
    "  install --help          this text\n"
    "  install --version       the version\n"
    "\n"
    "See orvane-install(1).\n";

constexpr std::string_view kVersion = "install (orvane) " ORVANE_VERSION "\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) {
        if (auto text = console::StandardOptionText(argv[1], kUsage, kVersion)) return console::PrintStandardOption(*text);
    }
    console::StartConsole(console::Keyboard::Read);
    installer::RunInstaller();
}

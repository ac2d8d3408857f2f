// install: asks the news program's display settings and writes "TALVN.CFG".
// Command-line arguments are ignored, except that "--help" or "--version" as the
// one argument prints the usage or the version and ends, before the console
// touches the terminal.
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "installer_flow.h"

namespace {

constexpr char kUsage[] =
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

constexpr char kVersion[] = "install (orvane) " ORVANE_VERSION "\n";

// 0 when the whole text reached standard output, else 1.
int Print(const char* text) { return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Print(kUsage);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return Print(kVersion);
    console::StartConsole(console::Keyboard::Read);
    installer::RunInstaller();
}

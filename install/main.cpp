// install: asks the news program's display settings and writes "TALVN.CFG".
// Command-line arguments are ignored, except that "--help" or "--version" as the
// one argument prints the usage or the version and ends, before the console
// touches the terminal.
#include <string_view>

#include "console/console.h"
#include "console/standard_options.h"
#include "installer_flow.h"

namespace {

constexpr console::ProgramTexts kTexts{
    "install",
    "Usage: {name}\n"
    "Shows the title screen and color chart, asks five display colors and the CR\n"
    "Prompt text, and writes them as the six lines of TALVN.CFG in the current\n"
    "directory. Run it from the news program's directory. Other arguments are\n"
    "ignored. With standard input from a file or pipe it takes one answer a line,\n"
    "and where standard output is not a terminal it writes plain text.\n"
    "\n"
    "  {name} < answers.txt   the answers from a file\n"
    "  {name} --help          this text\n"
    "  {name} --version       the version\n"
    "\n"
    "See orvane-install(1).\n",
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) {
        if (auto status = console::AnswerStandardOption(argv[1], argv[0], kTexts)) return *status;
    }
    console::StartConsole(console::Keyboard::Read);
    installer::RunInstaller();
}

// pervolt FILENAME: installs an ANSI screen file as the news program's news file.
#include <string_view>
#include <vector>

#include "console/console.h"
#include "converter.h"
#include "host_dos_name.h"
#include "standard_options.h"

int main(int argc, char** argv) {
    // A program may be started with no argv[0] at all.
    char** first = argc > 0 ? argv + 1 : argv;
    std::vector<std::string_view> arguments(first, argv + argc);
    if (arguments.size() == 1) {
        if (auto status = console::AnswerStandardOption(arguments.front(), argc > 0 ? argv[0] : nullptr,
                                                        pervolt::kStandardTexts)) {
            return *status;
        }
    }
    // Before the console starts and before any file is looked at.
    const auto form = pervolt::DosNameFormOfEnvironment();
    if (!form) return 2;
    console::StartConsole(console::Keyboard::None);
    pervolt::RunConverter(arguments, *form);
}

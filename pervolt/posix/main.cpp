// pervolt FILENAME: installs an ANSI screen file as the news program's news file.
#include <string_view>
#include <vector>

#include "console/console.h"
#include "converter.h"

int main(int argc, char** argv) {
    console::StartConsole(console::Keyboard::None);
    // A program may be started with no argv[0] at all.
    char** first = argc > 0 ? argv + 1 : argv;
    std::vector<std::string_view> arguments(first, argv + argc);
    pervolt::RunConverter(arguments);
}

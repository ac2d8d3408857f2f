// "--help" and "--version", which every command-line tool answers when it is the one
// argument: the program's usage or version on standard output and status 0, before
// the console touches the terminal.
#pragma once

#include <optional>
#include <string_view>

namespace console {

// What a program answers to the two options.
struct ProgramTexts {
    // The program's own name, "install": shown where the name it was run by is too
    // long for the texts to fit 80 columns, and where it was run without one.
    std::string_view name;
    // The --help text, without the line that says where to report a fault (every
    // program's ends with the same one). Each "{name}" in it shows the name the
    // program was run by, the last part of argv[0], so that the usage names the
    // command the user typed: orvane-install where that link ran it. --version
    // names it so too. A line of the command list ("  {name} --help   this text")
    // that the name makes too long is wrapped, what it does on the next line.
    std::string_view usage;
};

// When `argument` is "--help" or "--version": prints the answer on standard output
// and gives the exit status, 0, or 1 once a line on standard error has said why the
// text could not be written. Anything else: nothing, and nothing printed. `argv0` is
// the program's argv[0] (null when it was started without one).
std::optional<int> AnswerStandardOption(std::string_view argument, const char* argv0, const ProgramTexts& texts);

}  // namespace console

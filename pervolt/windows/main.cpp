// pervolt FILENAME: installs an ANSI screen file as the news program's news file.
//
// Windows hands a program its command line whole: the converter splits the real
// command tail, the command line after the program's name, by its own rule.
#include <windows.h>

#include <string>
#include <string_view>

#include "console/console.h"
#include "command_tail.h"
#include "converter.h"
#include "host_dos_name.h"
#include "standard_options.h"
#include "wide_text.h"

namespace {

// The command line after the program's name, which ends, as the C runtime reads
// it, at the first blank or tab outside double quotes.
std::wstring_view CommandTail(std::wstring_view line) {
    bool quoted = false;
    std::size_t at = 0;
    for (; at < line.size(); ++at) {
        if (line[at] == L'"')
            quoted = !quoted;
        else if (!quoted && (line[at] == L' ' || line[at] == L'\t'))
            break;
    }
    return line.substr(at);
}

}  // namespace

int main(int argc, char** argv) {
    const wchar_t* line = GetCommandLineW();
    const std::string tail = pervolt::BytesFromWide(CommandTail(line != nullptr ? line : L""));
    // The options by the converter's own rule for the tail: one argument, nothing
    // but blanks around it.
    if (const auto split = pervolt::SplitCommandTail(tail); split.size() == 1) {
        if (auto status = console::AnswerStandardOption(split.front(), argc > 0 ? argv[0] : nullptr,
                                                        pervolt::kStandardTexts)) {
            return *status;
        }
    }
    // Before the console starts and before any file is looked at.
    const auto form = pervolt::DosNameFormOfEnvironment();
    if (!form) return 2;
    console::StartConsole(console::Keyboard::None);
    const std::string_view arguments[] = {tail};
    pervolt::RunConverter(arguments, *form);
}

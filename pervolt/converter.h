// The converter: installs an ANSI screen file as the news program's news file by
// renaming it to the name DOS stores for NewsFileName in the current directory,
// spelled as the board's DOS layer needs it, never replacing a file.
#pragma once

#include <span>
#include <string_view>

#include "host_dos_name.h"

namespace pervolt {

// One run on the arguments after the program's name, as the platform handed them
// over: the screen of its outcome, the tone where it refuses or fails, and the exit
// status (0 after a rename or a refusal, 1 after a failed rename). The console must
// be started. The news file's name is spelled in `form`.
int Convert(std::span<const std::string_view> arguments, DosNameForm form = kDefaultDosNameForm);

// Convert, then the end of the program with its status.
[[noreturn]] void RunConverter(std::span<const std::string_view> arguments, DosNameForm form);

}  // namespace pervolt

// The standard streams as the console uses them: there at all, and written to when
// standard output is no display (the plain text log).
#pragma once

#include <string_view>

namespace console::standard_streams {

// Standard input, output or error closed by whoever started us: where a file the
// program opens later would take their numbers and receive what was meant for the
// screen (POSIX), each gets the null device. Windows handles are not numbered that
// way: nothing to do there.
void OpenMissing();

// Writes all of `bytes` to standard output; a reader that went away drops the rest.
// A signal that ends the program ends it even while this write waits (POSIX).
void Write(std::string_view bytes);

}  // namespace console::standard_streams

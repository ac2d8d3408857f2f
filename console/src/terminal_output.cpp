// Placeholder until the terminal renderer lands: every run uses plain output.
#include "terminal_output.h"

namespace console::terminal_output {

bool Open() { return false; }
void Present(const ScreenModel&) {}
void Close(const ScreenModel&) {}

}  // namespace console::terminal_output

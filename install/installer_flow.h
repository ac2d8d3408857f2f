// The installer from its first screen to its last.
#pragma once

namespace installer {

// Draws the title screen, asks the six settings, writes "TALVN.CFG" and ends on
// the completion line with exit status 0. The console must be started; a failed
// read or file step ends the program with its run-time error report instead.
[[noreturn]] void RunInstaller();

}  // namespace installer

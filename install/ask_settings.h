// The six prompts of the installer, beside the color chart.
#pragma once

#include "install_settings.h"

namespace installer {

// Asks the six settings in order at column 24 of rows 6-11 and returns once the
// sixth line is entered. The color answers come back mapped through the color
// code table; the screen keeps showing them as typed.
InstallSettings AskSettings();

}  // namespace installer

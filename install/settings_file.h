// The news program's settings file: the six answers as six lines ended by CR LF.
#pragma once

#include <string_view>

#include "install_settings.h"
#include "settings_file_name.h"

namespace installer {

// Writes the fields in file order as the lines of "TALVN.CFG" in the current
// directory, nothing else. The file is replaced whole or not at all, so the news
// program never finds it half written. Returns only on success; a failure ends the
// program through StopOnIoFailure.
void WriteSettingsFile(const InstallSettings& settings);

}  // namespace installer

// The name of the news program's settings file, in the current directory: the file
// the installer writes, and the one its failure reports name.
#pragma once

#include <string_view>

namespace installer {

inline constexpr std::string_view kSettingsFileName = "TALVN.CFG";

#ifdef _WIN32
// The name as Windows takes it, with its directory part: a replace may take the
// directory for a file of its own from the name.
inline constexpr const wchar_t* kSettingsFilePath = L".\\TALVN.CFG";
#endif

}  // namespace installer

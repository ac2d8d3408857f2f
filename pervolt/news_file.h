// The name under which the news program looks for its news file.
#pragma once

#include <string_view>

namespace pervolt {

// "TALVORN" and three 0xFF bytes, as the news program asks DOS for it: no dot, no
// directory, so always a file in the current directory. DOS keeps only the first
// eight bytes of such a name (DosShortName), so the file it finds is stored under
// fewer; the host spells that stored name its own way (HostDosName).
inline constexpr std::string_view NewsFileName{"TALVORN\xFF\xFF\xFF", 10};

}  // namespace pervolt

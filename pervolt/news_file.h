// The name under which the news program looks for its news file.
#pragma once

#include <string_view>

namespace pervolt {

// "TALVORN" and three 0xFF bytes: no dot, no directory, so always a file in the
// current directory. Passed to the file system byte for byte.
inline constexpr std::string_view NewsFileName{"TALVORN\xFF\xFF\xFF", 10};

}  // namespace pervolt

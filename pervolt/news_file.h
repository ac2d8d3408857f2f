// The name under which the news program looks for its news file.
#pragma once

#include <string_view>

namespace pervolt {

// "TALVORN" and three 0xFF bytes: no dot, no directory, so always a file in the
// current directory. Passed to the file system byte for byte.
//
// Windows names are text. There the three bytes are the character that 0xFF stands
// for in code page 437 (and in 850), the non-breaking space U+00A0, in UTF-8, as the
// converter carries Windows names.
#ifdef _WIN32
inline constexpr std::string_view NewsFileName{"TALVORN\xC2\xA0\xC2\xA0\xC2\xA0", 13};
#else
inline constexpr std::string_view NewsFileName{"TALVORN\xFF\xFF\xFF", 10};
#endif

}  // namespace pervolt

// The name the converter gives the news file, as the tests spell it on their own:
// "TALVORN" and three 0xFF bytes, ten bytes in all.
#pragma once

#include <string>

namespace test_support {

inline const std::string kNewsFileName("TALVORN\xFF\xFF\xFF", 10);

// The Windows program's name for it, "TALVORN" and three U+00A0, as Wine shows it
// on the file system below: UTF-8.
inline const std::string kWindowsNewsFileName("TALVORN\xC2\xA0\xC2\xA0\xC2\xA0", 13);

}  // namespace test_support

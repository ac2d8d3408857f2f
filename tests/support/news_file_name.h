// The name the converter gives the news file, as the tests spell it on their own:
// "TALVORN" and three 0xFF bytes, ten bytes in all.
#pragma once

#include <string>

namespace test_support {

inline const std::string kNewsFileName("TALVORN\xFF\xFF\xFF", 10);

}  // namespace test_support

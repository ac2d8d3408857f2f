// A file name as the screen shows it: code page 437 bytes.
#pragma once

#include <string>
#include <string_view>

namespace pervolt {

// Where file names are bytes, the name's own bytes. Where they are text (Windows:
// UTF-16, carried as UTF-8), each character's code page 437 byte, and '?' for a
// character the code page lacks.
std::string ShownName(std::string_view name);

}  // namespace pervolt

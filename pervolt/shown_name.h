// A file name as the screen shows it: code page 437 bytes.
#pragma once

#include <string>
#include <string_view>

namespace pervolt {

// Each character's code page 437 byte, and '?' for a character the code page
// lacks. Where file names are bytes (POSIX), they are read as the terminal's keys
// are (a UTF-8 name in a UTF-8 locale shows its letters; on a code page 437
// terminal the bytes are the glyphs); where they are text (Windows: UTF-16,
// carried as UTF-8), as that text. Only the screen changes: the file system gets
// the name's own bytes.
std::string ShownName(std::string_view name);

}  // namespace pervolt

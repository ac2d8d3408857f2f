// Gives a file a new name only where that name is free, in one step: there is no
// moment between a test and the rename in which another file could be replaced.
#pragma once

#include <string>

namespace pervolt {

// Renames `from` to `to`; returns 0, or the errno of the failure (EEXIST when `to`
// is taken, EXDEV across file systems). Both names stay as they were on failure.
int RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace pervolt

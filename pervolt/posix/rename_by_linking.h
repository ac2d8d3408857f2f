// The no-replace rename for file systems that have none (RenameNoReplace falls back
// on it): a second name, which link() never puts over an existing file, then the
// old name removed. Should the old name not go, the new one is taken back.
#pragma once

#include <string>

namespace pervolt {

// Returns 0, or the errno of the failure; both names stay as they were on failure.
int RenameByLinking(const std::string& from, const std::string& to);

}  // namespace pervolt

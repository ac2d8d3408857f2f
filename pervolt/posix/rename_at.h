// Renames that never replace a file, between names in directories given by
// descriptor (or AT_FDCWD), so that a name is never looked up through a path again.
#pragma once

#include <string>

namespace pervolt {

// The kernel's no-replace rename, or RenameByLinkingAt where the file system lacks
// it. Returns 0, or the errno of the failure (EEXIST when `to` is taken, EXDEV across
// file systems); both names stay as they were on failure.
int RenameNoReplaceAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to);

// The no-replace rename for file systems that have none: a second name, which a link
// never puts over an existing file, then the old name removed. Should the old name
// not go, the new one is taken back.
int RenameByLinkingAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to);

}  // namespace pervolt

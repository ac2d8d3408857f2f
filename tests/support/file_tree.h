// A scratch directory tree for a test, and a listing of it that shows any rename,
// replacement or new file as a difference.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>

#include "temporary_directory.h"

namespace test_support {

// A fresh directory under `parent` (the system's temporary directory by default),
// removed with everything in it on destruction, read-only parts included.
class FileTree {
public:
    explicit FileTree(const std::string& parent = {});
    FileTree(const FileTree&) = delete;
    FileTree& operator=(const FileTree&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

    void File(std::string_view relative, std::string_view content) const;
    void Directory(std::string_view relative) const;
    void Mode(std::string_view relative, mode_t mode) const;
    // Hands the whole tree to `uid`, so a program run as that user owns it.
    void Own(uid_t uid, gid_t gid) const;

private:
    test_support::TemporaryDirectory directory_;
    std::string root_;
};

// Every entry below `root` by relative path, with its kind, inode, permission bits
// and, for a file, its content. Names are kept byte for byte.
using Listing = std::map<std::string, std::string>;
Listing List(const std::string& root);

// `before` with the entry at `from` (a file) moved to `to`, as a rename leaves it.
Listing Renamed(Listing before, const std::string& from, const std::string& to);

}  // namespace test_support

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "existing_file.h"
#include "posix/rename_at.h"

namespace pervolt {

int RenameByLinkingAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) {
    // Flags 0 give a symbolic link itself the second name, not its target.
    if (::linkat(fromDirectory, from.c_str(), toDirectory, to.c_str(), 0) != 0) return errno;
    if (::unlinkat(fromDirectory, from.c_str(), 0) != 0) {
        // Kept before the clean-up, whose own unlinkat may overwrite errno.
        const int error = errno;
        ::unlinkat(toDirectory, to.c_str(), 0);
        return error;
    }
    return 0;
}

int RenameNoReplaceAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) {
    if (::renameat2(fromDirectory, from.c_str(), toDirectory, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    // A file system without the flag answers EINVAL, a kernel without the call ENOSYS.
    if (error == EINVAL || error == ENOSYS) return RenameByLinkingAt(fromDirectory, from, toDirectory, to);
    return error;
}

int ExistingFile::RenameNoReplace(const std::string& to) const {
    struct stat now {};
    if (::fstatat(directory_.Get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (now.st_dev != device_ || now.st_ino != inode_) return ESTALE;
    return RenameNoReplaceAt(directory_.Get(), name_, AT_FDCWD, to);
}

}  // namespace pervolt

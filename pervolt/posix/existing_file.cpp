#include "existing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "file_status.h"
#include "path_walk.h"
#include "retry_while_held.h"

namespace pervolt {

// No safe step could refuse a plain name with nothing under it, and nothing opens.
// One call that asks only whether anything stands there, a link (even a dangling
// one) included.
bool NothingNamed(const std::string& name) {
    return name.find('/') == std::string::npos && ::faccessat(AT_FDCWD, name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0 &&
           errno == ENOENT;
}

ExistingFile::ExistingFile(const std::string& path) {
    files::FoundFile found, given;
    const files::Walk walk = files::FindFile(path, found, &given);
    if (walk.unsafe != files::Unsafe::No) unsafe_ = files::UnsafeCause(walk);
    if (walk.error != 0 || !found.file) return;
    // Only a regular file is opened for real; root passes the permission bits on
    // open, so they are looked at first.
    if (S_ISREG(found.status.st_mode) && files::HasAWriteBit(found.status)) {
        // Refused without blocking: a lease, which only a regular file carries.
        const auto open = [&] { return files::OpenFound(found, O_RDWR | O_NOCTTY | O_NONBLOCK, file_); };
        if (open() == EWOULDBLOCK) files::RetryWhileHeld(open, EWOULDBLOCK);
    }
    // The path's own last step, which the rename moves: the link itself where it
    // is one, else the file found.
    files::FoundFile& named = given.directory ? given : found;
    directory_ = std::move(named.directory);
    name_ = std::move(named.name);
    device_ = named.status.st_dev;
    inode_ = named.status.st_ino;
}

// Only a regular file is opened, through its own descriptor: the file open is one.
bool ExistingFile::IsRegularFile() const { return static_cast<bool>(file_); }

bool ExistingFile::StillLeadsHereFromCurrentDirectory() const {
    struct stat entry {};
    if (::fstatat(directory_.Get(), name_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISLNK(entry.st_mode)) return true;  // the file itself moves
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(directory_.Get(), name_.c_str(), target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    struct stat here {}, reached {};
    return ::fstat(file_.Get(), &here) == 0 && ::stat(target, &reached) == 0 && files::SameFile(here, reached);
}

}  // namespace pervolt

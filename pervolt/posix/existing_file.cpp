#include "existing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "console/console.h"

namespace pervolt {
namespace {

// An open that a signal interrupted is tried again, unless the signal ends the
// program: the wait for a lease to break may last as long as the kernel gives the
// lease's holder (45 s by default), and nothing is moved yet.
int OpenRetried(int directory, const std::string& path, int flags) {
    for (;;) {
        const int fd = ::openat(directory, path.c_str(), flags);
        if (fd >= 0 || errno != EINTR) return fd;
        console::EndIfSignalled();
    }
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The directory part of `path` and its last step: "a/b/c" is "a/b/" and "c", a name
// without a slash "." and itself. A path that ends in '/' has no last step to open.
std::string DirectoryPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string LastStep(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The regular file that `found` (an O_PATH descriptor of `name` in `directory`, of
// status `status`) is, opened with `flags`: through /proc/self/fd, which opens that
// very file; without /proc, by its name in that directory again, kept only where the
// name still leads to it.
int OpenFound(int found, const struct stat& status, int directory, const std::string& name, int flags) {
    int fd = OpenRetried(AT_FDCWD, "/proc/self/fd/" + std::to_string(found), flags);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = OpenRetried(directory, name, flags);
    struct stat now {};
    if (fd >= 0 && (::fstat(fd, &now) != 0 || !SameFile(now, status))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

ExistingFile::ExistingFile(const std::string& path) : path_(path) {
    directory_ = ::open(DirectoryPart(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    name_ = LastStep(path);
    struct stat entry {};
    if (directory_ < 0 || name_.empty() || ::fstatat(directory_, name_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    device_ = entry.st_dev;
    inode_ = entry.st_ino;
    // Looked at first through a descriptor that opens nothing (O_PATH): the open of
    // a device may act by itself (a tape rewinds, a watchdog starts), and a FIFO's
    // wakes its reader. Only a regular file is opened for real. A link is followed
    // to what it leads to; anything else must be the entry just looked at.
    const bool link = S_ISLNK(entry.st_mode);
    const int found = ::openat(directory_, name_.c_str(), O_PATH | O_CLOEXEC | (link ? 0 : O_NOFOLLOW));
    if (found < 0) return;
    struct stat status {};
    if (::fstat(found, &status) == 0 && S_ISREG(status.st_mode) && (link || SameFile(status, entry))) {
        const int flags = O_RDWR | O_NOCTTY | O_CLOEXEC;
        fd_ = OpenFound(found, status, directory_, name_, flags | O_NONBLOCK);
        // Refused without blocking: a lease, which only a regular file carries.
        if (fd_ < 0 && errno == EWOULDBLOCK) fd_ = OpenFound(found, status, directory_, name_, flags);
    }
    ::close(found);
    // Root passes the permission bits on open, so they are looked at here.
    if (fd_ >= 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

ExistingFile::~ExistingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (directory_ >= 0) ::close(directory_);
}

bool ExistingFile::IsRegularFile() const {
    struct stat status {};
    return fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
}

bool ExistingFile::StillLeadsHereFromCurrentDirectory() const {
    struct stat entry {};
    if (::fstatat(directory_, name_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISLNK(entry.st_mode)) return true;  // the file itself moves
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(directory_, name_.c_str(), target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    struct stat here {}, reached {};
    return ::fstat(fd_, &here) == 0 && ::stat(target, &reached) == 0 && SameFile(here, reached);
}

}  // namespace pervolt

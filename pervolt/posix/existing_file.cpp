#include "existing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "console/console.h"

namespace pervolt {
namespace {

// An open that a signal interrupted is tried again, unless the signal ends the
// program: the wait for a lease to break may last as long as the kernel gives the
// lease's holder (45 s by default), and nothing is moved yet.
int OpenRetried(const std::string& path, int flags) {
    for (;;) {
        const int fd = ::open(path.c_str(), flags);
        if (fd >= 0 || errno != EINTR) return fd;
        console::EndIfSignalled();
    }
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

ExistingFile::ExistingFile(const std::string& path) {
    const int flags = O_RDWR | O_NOCTTY | O_CLOEXEC;
    fd_ = OpenRetried(path, flags | O_NONBLOCK);
    // Refused without blocking: a lease, which only a regular file carries.
    struct stat status {};
    if (fd_ < 0 && errno == EWOULDBLOCK && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        fd_ = OpenRetried(path, flags);
    }
    // Root passes the permission bits on open, so they are looked at here.
    if (fd_ >= 0 && (::fstat(fd_, &status) != 0 || (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
        ::close(fd_);
        fd_ = -1;
    }
}

ExistingFile::~ExistingFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool ExistingFile::IsRegularFile() const {
    struct stat status {};
    return fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
}

bool ExistingFile::StillLeadsHereFromCurrentDirectory(const std::string& path) const {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) return false;
    if (!S_ISLNK(link.st_mode)) return true;  // the file itself moves
    char target[PATH_MAX];
    ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    struct stat here {}, reached {};
    return ::fstat(fd_, &here) == 0 && ::stat(target, &reached) == 0 && SameFile(here, reached);
}

}  // namespace pervolt

#include "found_file.h"

#include <fcntl.h>

#include <cerrno>

#include "file_status.h"

namespace files {

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int OpenFound(const FoundFile& found, int flags, FileDescriptor& file) {
    file = FileDescriptor(::open(DescriptorPath(found.file.Get()).c_str(), flags | O_CLOEXEC));
    if (file) return 0;
    // With /proc there, a descriptor's own entry is never missing.
    if (errno != ENOENT) return errno;
    file = FileDescriptor(::openat(found.directory.Get(), found.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    if (!file) return errno;
    struct stat now {};
    if (::fstat(file.Get(), &now) != 0) return errno;
    if (SameFile(now, found.status)) return 0;
    file = FileDescriptor();
    return ESTALE;
}

bool StillThere(const FoundFile& found) {
    struct stat now {};
    if (::fstatat(found.directory.Get(), found.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT && !found.file;
    }
    return found.file && SameFile(now, found.status);
}

}  // namespace files

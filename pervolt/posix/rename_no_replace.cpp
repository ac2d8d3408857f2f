#include "rename_no_replace.h"
#include "posix/rename_by_linking.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace pervolt {

int RenameByLinking(const std::string& from, const std::string& to) {
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return errno;
    if (::unlink(from.c_str()) != 0) {
        int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int error = errno;
    // A file system without the flag answers EINVAL, a kernel without the call ENOSYS.
    if (error == EINVAL || error == ENOSYS) return RenameByLinking(from, to);
    return error;
}

}  // namespace pervolt

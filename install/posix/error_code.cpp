// The report codes and the plain words for the errno values of a failed file step.
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "io_failure.h"

namespace installer {

int ErrorCodeFor(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EISDIR: return kAccessDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return kDiskFull;
        case EROFS: return kWriteProtected;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM: return kDriveNotReady;
        default: return kHardwareFailure;
    }
}

// The C library's own words ("Permission denied"), as a cause that follows a
// file name: "TALVN.CFG: permission denied". A file too large is so under the
// run's file size limit, where one is set: the cause names it, since raising it
// is what lets the file be written.
std::string CauseFor(int error) {
    rlimit limit{};
    if (error == EFBIG && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        return "larger than the file size limit of " + std::to_string(limit.rlim_cur) +
               " bytes this run has (ulimit -f); raise it to write the file";
    }
    std::string cause = std::strerror(error);
    if (!cause.empty() && cause[0] >= 'A' && cause[0] <= 'Z') cause[0] = static_cast<char>(cause[0] - 'A' + 'a');
    return cause;
}

}  // namespace installer

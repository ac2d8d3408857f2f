// The report codes for the errno values of a failed file step.
#include <cerrno>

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

}  // namespace installer

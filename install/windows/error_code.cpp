// The report codes for the Windows error numbers of a failed file step. Windows'
// numbers below 100 are those of the old platform and keep their meaning as they
// are (2 file not found, 3 path not found, 5 access denied, 32 sharing violation);
// its device errors 19-31 are the critical errors 150-162, as the old programs
// reported them (150 write-protected, 152 drive not ready, 162 hardware failure).
#include <windows.h>

#include <string>

#include "io_failure.h"

namespace installer {
namespace {

constexpr int kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED, missing from some headers

}  // namespace

int ErrorCodeFor(int error) {
    switch (error) {
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
        case kDiskQuotaExceeded:
        case ERROR_FILE_TOO_LARGE: return kDiskFull;
        default: break;
    }
    if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) {
        return kWriteProtected + (error - ERROR_WRITE_PROTECT);
    }
    if (error > 0 && error < 100) return error;
    return kHardwareFailure;
}

// The errors a file step meets, in the words of the POSIX programs; any other by
// its number, which the system's own message table explains.
std::string CauseFor(int error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return "no such file";
        case ERROR_PATH_NOT_FOUND: return "no such directory";
        case ERROR_ACCESS_DENIED: return "permission denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return "in use by another program";
        case ERROR_WRITE_PROTECT: return "write-protected";
        case ERROR_NOT_READY: return "device not ready";
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL: return "no space left on device";
        case kDiskQuotaExceeded: return "disk quota exceeded";
        case ERROR_FILE_TOO_LARGE: return "file too large";
        case ERROR_DIRECTORY: return "is a directory";
        case ERROR_INVALID_NAME: return "invalid file name";
        default: return "Windows error " + std::to_string(error);
    }
}

}  // namespace installer

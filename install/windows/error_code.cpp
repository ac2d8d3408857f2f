// The report codes for the Windows error numbers of a failed file step. A number
// below 100 is the code itself (2 file not found, 3 path not found, 5 access denied,
// 32 in use by another program, 33 locked by another program); the device errors
// 19-31 are the codes 150-162 (150 write-protected, 152 drive not ready, 162
// hardware failure); a full disk, an exceeded quota and a file too large are 101;
// any other number is 162. A directory or a read-only file in the way is 5, with
// words of its own.
#include <windows.h>

#include <string>

#include "error_numbers.h"
#include "io_failure.h"

namespace installer {

int ErrorCodeFor(int error) {
    switch (error) {
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
        case kErrorDiskQuotaExceeded:
        case ERROR_FILE_TOO_LARGE: return kDiskFull;
        case kErrorIsDirectory:
        case ERROR_FILE_READ_ONLY: return kAccessDenied;
        default: break;
    }
    if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) {
        return kWriteProtected + (error - ERROR_WRITE_PROTECT);
    }
    if (error > 0 && error < 100) return error;
    return kHardwareFailure;
}

// The errors a file step meets, in the words of the POSIX programs where they have
// them, with what to do where the operator can do something; any other by its
// number, which the system's own message table explains.
std::string CauseFor(int error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return "no such file";
        case ERROR_PATH_NOT_FOUND: return "no such directory";
        case ERROR_ACCESS_DENIED: return "permission denied";
        case ERROR_FILE_READ_ONLY: return "read-only file: clear its read-only attribute (attrib -r)";
        case kErrorIsDirectory: return "is a directory";
        case ERROR_SHARING_VIOLATION: return "in use by another program; try again once it has closed the file";
        case ERROR_LOCK_VIOLATION: return std::string(kLockedCause);
        case ERROR_WRITE_PROTECT: return "write-protected";
        case ERROR_NOT_READY: return "device not ready";
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL: return "no space left on device";
        case kErrorDiskQuotaExceeded: return "disk quota exceeded";
        case ERROR_FILE_TOO_LARGE: return "file too large";
        case ERROR_INVALID_NAME: return "invalid file name";
        // Only where the name was free a moment before: another program made it.
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return "made by another program meanwhile, and left as it is; run again";
        default: return "Windows error " + std::to_string(error);
    }
}

}  // namespace installer

// Windows error numbers that some SDK headers lack.
#pragma once

namespace installer {

constexpr int kErrorDiskQuotaExceeded = 1295;    // ERROR_DISK_QUOTA_EXCEEDED
constexpr int kErrorIsDirectory = 336;           // ERROR_DIRECTORY_NOT_SUPPORTED: "is a directory"

}  // namespace installer

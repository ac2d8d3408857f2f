// MoveFileExW without MOVEFILE_REPLACE_EXISTING never replaces a file, and without
// MOVEFILE_COPY_ALLOWED it never copies across volumes: a rename in one step or none.
#include <windows.h>

#include <cerrno>

#include "existing_file.h"
#include "wide_text.h"

namespace pervolt {
namespace {

// The errno that the converter's report knows for a Windows error.
int ErrnoFor(DWORD error) {
    switch (error) {
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return EEXIST;
        case ERROR_ACCESS_DENIED: return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EBUSY;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_INVALID_NAME: return EINVAL;
        default: return EIO;
    }
}

}  // namespace

int ExistingFile::RenameNoReplace(const std::string& to) const {
    if (MoveFileExW(WideFromBytes(path_).c_str(), WideFromBytes(to).c_str(), 0)) return 0;
    return ErrnoFor(GetLastError());
}

}  // namespace pervolt

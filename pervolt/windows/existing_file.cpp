// The handle is kept as a C runtime descriptor, so the class is the same on every
// platform. Other programs may go on reading, writing and renaming the file while
// it is open: the converter renames it itself.
#include <windows.h>
#include <io.h>

#include <cstdint>

#include "existing_file.h"
#include "wide_text.h"

namespace pervolt {

ExistingFile::ExistingFile(const std::string& path) {
    HANDLE handle = CreateFileW(WideFromBytes(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    fd_ = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), 0);
    if (fd_ < 0) CloseHandle(handle);
}

ExistingFile::~ExistingFile() {
    if (fd_ >= 0) _close(fd_);
}

}  // namespace pervolt

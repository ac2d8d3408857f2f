// Other programs may go on reading, writing and renaming the file while it is open:
// the converter renames it itself. The read-only attribute makes the open fail for
// every user, administrators included.
#include <windows.h>

#include "existing_file.h"
#include "wide_text.h"

namespace pervolt {

bool NothingNamed(const std::string&) { return false; }

ExistingFile::ExistingFile(const std::string& path) : path_(path) {
    file_ = files::FileHandle(CreateFileW(WideFromBytes(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A device name (NUL, CON, COM1) opens as a character device, a pipe's name as a pipe.
bool ExistingFile::IsRegularFile() const { return file_ && GetFileType(file_.Get()) == FILE_TYPE_DISK; }

// Not looked into on Windows: a symbolic link there takes a privilege to make, and
// its name moves as any other.
bool ExistingFile::StillLeadsHereFromCurrentDirectory() const { return true; }

}  // namespace pervolt

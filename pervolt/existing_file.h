// An open of a file that is already there, for reading and writing, that never
// creates or truncates it. No data is read or written through it: the open is
// the test of whether the file can be taken.
#pragma once

#include <string>

namespace pervolt {

class ExistingFile {
public:
    // Opens `path` (whole, byte for byte). A FIFO or a device does not block the
    // open and never becomes the controlling terminal.
    explicit ExistingFile(const std::string& path);
    ~ExistingFile();
    ExistingFile(const ExistingFile&) = delete;
    ExistingFile& operator=(const ExistingFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace pervolt

// An open of a file that is already there, for reading and writing, that never
// creates or truncates it. No data is read or written through it: the open is
// the test of whether the file can be taken.
#pragma once

#include <string>

namespace pervolt {

class ExistingFile {
public:
    // Opens `path` (whole, byte for byte). On POSIX only a regular file is opened:
    // the name is looked at first without opening what it holds, since opening a
    // device may act by itself (a tape rewinds, a watchdog starts), and the file
    // opened is the one looked at. A regular file's open waits for a lease another
    // program holds on it to break. A file with no write bit for anyone is
    // read-only whoever runs the program, root included: it does not open.
    explicit ExistingFile(const std::string& path);
    ~ExistingFile();
    ExistingFile(const ExistingFile&) = delete;
    ExistingFile& operator=(const ExistingFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    // Whether the open file is a plain file of data, the only kind the news program
    // can show: not a FIFO or a device.
    bool IsRegularFile() const;

    // Whether `path`, moved into the current directory, would still lead to this
    // file. Only a symbolic link can stop doing so: its target is then read from
    // the current directory, and a relative one may lead elsewhere or nowhere.
    bool StillLeadsHereFromCurrentDirectory(const std::string& path) const;

private:
    int fd_ = -1;
};

}  // namespace pervolt

// An open of a file that is already there, for reading and writing, that never
// creates or truncates it. No data is read or written through it: the open is
// the test of whether the file can be taken, and the file opened is the one that is
// then renamed.
#pragma once

#include <cstdint>
#include <string>

#include "open_file.h"

namespace pervolt {

// Whether one look shows that nothing at all stands under the plain name `name` in
// the current directory, so that no ExistingFile of it could open; false where the
// look cannot tell (something is there, another error). For names that are mostly
// not there, such as the news file's: the whole open costs far more. Windows: false
// always, since the open there is one call of its own.
bool NothingNamed(const std::string& name);

class ExistingFile {
public:
    // Opens `path` (whole, byte for byte). On POSIX only a regular file is opened:
    // the path is walked by the safe steps (path_walk.h), each step looked at
    // without opening what it holds, since opening a device may act by itself (a
    // tape rewinds, a watchdog starts), and the file opened is the one looked at.
    // The directory that holds the path's last step is found there, once; every
    // later step on the name goes through it, so that a directory on the way
    // swapped for a link meanwhile leads nowhere new. A regular file's open waits
    // at the console's wait point for a lease another program holds on it to break.
    // A file with no write bit for anyone is read-only whoever runs the program,
    // root included: it does not open.
    explicit ExistingFile(const std::string& path);

    bool IsOpen() const { return static_cast<bool>(file_); }

    // Where the safe steps refused the path (run as root, a way another user
    // chose): why, in plain words; else "".
    const std::string& Unsafe() const { return unsafe_; }

    // Whether the open file is a plain file of data, the only kind the news program
    // can show: not a FIFO or a device.
    bool IsRegularFile() const;

    // Whether the name, moved into the current directory, would still lead to this
    // file. Only a symbolic link can stop doing so: its target is then read from the
    // current directory, and a relative one may lead elsewhere or nowhere.
    bool StillLeadsHereFromCurrentDirectory() const;

    // Gives the name this file was opened by the name `to` in the current
    // directory, only where `to` is free, in one step: there is no moment between
    // a test and the rename in which another file could be replaced. On POSIX the
    // name is taken from the directory found at the open, and only while it still
    // holds what was looked at then (ESTALE where another entry stands there now).
    // Returns 0, or the errno of the failure (EEXIST when `to` is taken, EXDEV
    // across file systems); both names stay as they were on failure.
    int RenameNoReplace(const std::string& to) const;

private:
    files::OpenFile file_;
    std::string path_;  // as given, which the rename names (Windows)
    std::string unsafe_;
    // Where names are looked up through directories (POSIX): the directory that
    // holds the last step of `path_` (an O_PATH descriptor), that step, and the
    // entry's identity (a link's own, where the step is a link).
    files::OpenFile directory_;
    std::string name_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

}  // namespace pervolt

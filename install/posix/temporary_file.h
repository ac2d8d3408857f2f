// The new content's file until it takes the old one's name. Unnamed where the file
// system allows (O_TMPFILE): nothing of it shows in the directory while it is
// written, flushed and closed, and it gets its hidden name only for the two calls
// that put it in place, the link that names it and the rename over the old file.
// Where the file system makes no unnamed files it is a hidden named one from the
// start. A hidden name is removed on every way out but the rename.
#pragma once

#include <string>
#include <string_view>

#include "io_failure.h"
#include "open_file.h"

namespace installer {

using files::FileDescriptor;

class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // A new file in `directory` for the file `name` there, with the mode a new file
    // gets (0666 less the umask): unnamed when `unnamed` and the file system makes
    // such files, else ".<name>.XXXXXX". Returns 0 or the open's errno.
    int Create(int directory, std::string_view name, bool unnamed);

    // The file to write to, until Finish.
    int Fd() const { return file_.Get(); }

    // Flushes the content to disk and closes the file; an unnamed one is kept by a
    // handle that names nothing but can still give it a name.
    IoOutcome Finish();

    // Gives an unnamed file its hidden name, the call before the rename; a named
    // file has one already. Returns 0 or the link's errno (ENOENT without /proc).
    int Name();

    // Renames the file over `name` in its directory. Returns 0 or the errno.
    int PutInPlaceOf(const std::string& name);

private:
    std::string HiddenName() const;

    int directory_ = -1;
    FileDescriptor file_;
    FileDescriptor handle_;  // an unnamed file once closed (O_PATH)
    std::string name_;       // the name it is for, cut to leave room for the rest
    std::string hidden_;     // its hidden name once it has one
};

}  // namespace installer

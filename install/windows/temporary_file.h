// The new content's file beside the old one, until it is put in place; removed on
// every other way out of its scope but one: where the old file has already left its
// name and the new one cannot take it, the new one stays as the only copy of the
// settings, named in the cause so that it can be put in place by hand.
#pragma once

#include <windows.h>

#include <string>

#include "io_failure.h"
#include "open_file.h"

namespace installer {

using files::FileHandle;

// Flushes `file` to the disk and closes it: a replace cannot write through.
IoOutcome FlushAndClose(FileHandle file);

class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // A new file ".TALVN.CFG.XXXXXX" in the current directory, with `attributes`.
    // Returns the open file, or an empty handle with the error in `error`.
    FileHandle Create(DWORD attributes, DWORD& error);

    // Gives the file the name where no file of its own stands (a link there is
    // replaced as a name). Returns 0 or the error; on success nothing is left to remove.
    DWORD MoveTo(const wchar_t* target, DWORD flags);

    // Puts the file in the place of the file `target`, which it then is to the file
    // system: its attributes, ACL, streams and creation time. Where the old file
    // has left the name (removed by another program since it was opened, or by a
    // replace that could not finish), the file takes the free name instead.
    IoOutcome Replace(const wchar_t* target);

private:
    // Gives the file the name the old one has left. Where another file has taken it
    // meanwhile, that file stays and this one goes; where the name cannot be given,
    // this one stays, and the cause names it.
    IoOutcome TakeFreedName(const wchar_t* target);

    std::wstring name_;
};

}  // namespace installer

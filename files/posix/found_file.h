// What a walk found at the end of a path (path_walk.h): the directory that holds the
// name, the name, and the entry itself, held by descriptors that open nothing
// (O_PATH), so that every later step acts on what was looked at and never looks a
// name up again.
#pragma once

#include <sys/stat.h>

#include <string>

#include "open_file.h"

namespace files {

struct FoundFile {
    FileDescriptor directory;  // the directory that holds `name` (O_PATH)
    std::string name;          // a name in `directory`
    FileDescriptor file;       // what `name` held (O_PATH); none where nothing was there
    struct stat status {};     // of `file`
};

// The file found opened for real, with `flags`: through /proc/self/fd, which opens
// the very file behind the descriptor; without /proc, by its name again (never
// following a link) and only while that name still holds it. Returns 0 or the
// errno; ESTALE where the name holds another file by then.
int OpenFound(const FoundFile& found, int flags, FileDescriptor& file);

// Whether the name still holds what was found there (or still nothing): checked
// just before a name is given away or taken.
bool StillThere(const FoundFile& found);

// "/proc/self/fd/N": the file behind descriptor `fd`, as a path.
std::string DescriptorPath(int fd);

}  // namespace files

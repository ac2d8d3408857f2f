// Where "TALVN.CFG" leads, looked up once. Its symbolic links are followed one
// step at a time from directory descriptors, each step opened without following it
// (O_PATH | O_NOFOLLOW), so what is found stays what is found: the file is opened
// for writing through its own descriptor, the new file is made in that file's
// directory and renamed there through the same directory descriptor, and no name
// is looked up a second time. Anyone who may change a directory on the way can
// still swap a name meanwhile; they then change only names, never what the
// installer writes.
//
// Safe steps only, while running as root. A link decides where root writes, so it
// lends its owner root's power over the file it leads to. Links root owns are root's
// own choice and are followed freely. From the first link an ordinary user owns,
// that user chooses the rest of the way, so from there on:
//   - every further link must be that user's too (a root-owned link after it, such
//     as /dev/fd or a /proc magic link, is refused);
//   - every directory the way goes through must be that user's or root's: root's
//     directories (/, /home) only carry the way further, but another user's could
//     move their entries under it;
//   - the file reached must be that user's, and where none is there yet (a dangling
//     link), the directory it would be made in must be that user's.
// Otherwise the run is refused (report 005), the cause saying whose link leads to
// what of whom. A plain
// "TALVN.CFG" of any owner, reached through no link, is written as ever.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "io_failure.h"
#include "open_file.h"

namespace installer {

struct FoundFile {
    FileDescriptor directory;  // the directory that holds `name` (O_PATH)
    std::string name;          // the last step of the way, a name in `directory`
    FileDescriptor file;       // what `name` held (O_PATH); none where nothing was there
    struct stat status {};     // of `file`
};

// Follows `name` (in the current directory) through its links to the file they
// lead to, into `found`; the file need not exist (a dangling link's target is to be
// created). A failure on the way is a FollowLink step once a link was followed.
IoOutcome FindFile(std::string_view name, FoundFile& found);

// The file found opened for real, with `flags`: through /proc/self/fd, which opens
// the very file behind the descriptor; without /proc, by its name again (never
// following a link) and only while that name still holds it. Returns 0 or the
// errno; ESTALE where the name holds another file by then.
int OpenFound(const FoundFile& found, int flags, FileDescriptor& file);

// Whether the name still holds what was found there (or still nothing): checked
// just before a new file takes the name.
bool StillThere(const FoundFile& found);

// "/proc/self/fd/N": the file behind descriptor `fd`, as a path.
std::string DescriptorPath(int fd);

}  // namespace installer

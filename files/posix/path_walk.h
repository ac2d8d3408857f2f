// Where a path leads, looked up once. Its steps and symbolic links are followed one
// at a time from directory descriptors, each step opened without following it
// (O_PATH | O_NOFOLLOW), so that what is found stays what is found: the file is
// opened through its own descriptor (found_file.h), a name is given or taken through
// the descriptor of the directory it was found in, and no name is looked up a second
// time. Anyone who may change a directory on the way can still swap a name
// meanwhile; they then change only names, never which file is acted on.
//
// Safe steps only, while running as root. A link decides where root acts, so it
// lends its owner root's power over the file it leads to, and so does a directory
// whose owner may put any entry in it. Links root owns are root's own choice and are
// followed freely. From the first link an ordinary user owns, or the first directory
// one owns that the path steps into, that user chooses the rest of the way, so from
// there on:
//   - every further link must be that user's too (a root-owned link after it, such
//     as /dev/fd or a /proc magic link, is refused);
//   - every directory the way goes through must be that user's or root's: root's
//     directories (/, /home) only carry the way further, but another user's could
//     move their entries under it;
//   - the file reached must be that user's, and where none is there yet (a dangling
//     link), the directory it would be made in must be that user's.
// Hard links let a user put a name of root's file, or of root's link, in their own
// directory where the kernel allows it (fs.protected_hardlinks=0). So, for a name
// that stands in a directory an ordinary user owns: a link that root owns counts as
// root's only where it has one name (with more, it counts as that user's), and a
// file with more than one name that the user could not write is refused. A plain
// name of any owner, reached through no link, is taken with no such test: the current
// directory, where the walk starts, is the operator's choice, and counts as root's
// wherever the way enters it again.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "found_file.h"

namespace files {

// Why the safe steps refused a way.
enum class Unsafe {
    No,
    Transition,  // a link, directory or file of someone other than the user who chose the way
    SharedFile,  // a file of more names than one in a user's directory, which that user could not write
};

// How a walk ended: found (error 0), or the errno of the step that failed, or a
// refusal of the safe steps (EACCES with `unsafe` saying why).
struct Walk {
    int error = 0;
    bool followedLink = false;  // whether a link had been followed when the walk ended
    Unsafe unsafe = Unsafe::No;
    uid_t user = 0;             // where refused: whose link or directory chose the way
    bool byLink = false;        // ... and whether that was a link (else a directory)
    std::string step{};         // ... the step refused: the name the way was to take
    uid_t stepOwner = 0;        // ... and its owner, or, for a file not there yet
    bool newFile = false;       //     (newFile), the owner of the directory it would be in
};

// Follows `path` (from the current directory, or from / where it begins with '/')
// through its links to what it leads to, into `found`; the file need not exist (a
// dangling link's target is to be created). Where `given` is passed and the path's
// own last step is a link, that step goes there as well, before the link is
// followed: the link itself, and the directory it stands in. Where the last step is
// no link, `given` stays empty: `found` is that step.
Walk FindFile(std::string_view path, FoundFile& found, FoundFile* given = nullptr);

// A refusal of the safe steps in plain words, lower case: "unsafe path transitions
// from a link of user 65534".
std::string UnsafeCause(const Walk& walk);

// Where a refused way led, in plain words, lower case: "user 65534's link leads to
// root.cfg of user 0", "the way through user 65534's directory leads to a new file
// new.cfg in a directory of user 0". The name is as the link gave it, control
// bytes and all.
std::string UnsafeWay(const Walk& walk);

}  // namespace files

// The new settings file made like the one it replaces: the same owner, group,
// permission bits and extended attributes (the POSIX ACL among them), so that the
// news program's user and everyone else keep the access they had.
#pragma once

#include <sys/stat.h>

#include "io_failure.h"

namespace installer {

// Gives the new file `fd` what the old file `oldFd` (of status `old`) has. Returns
// false where it cannot be given all of it: with `failure` still 0 where that is
// only a right the run lacks (giving the file away, setting an attribute), else
// with the failure of the step.
bool LikeTheOldFile(int fd, int oldFd, const struct stat& old, IoOutcome& failure);

}  // namespace installer

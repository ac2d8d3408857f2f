// What a file's status says, in the two ways every file step asks it: whether two
// looks saw the same file, and whether anyone may write it at all.
#pragma once

#include <sys/stat.h>

namespace files {

// The identity of a file: its device and inode, whatever its name is now.
inline bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file with no write bit for anyone is read-only whoever runs the program:
// root passes the bits on open, so they are looked at instead.
inline bool HasAWriteBit(const struct stat& status) { return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

}  // namespace files

// The settings file written where it stands, for a file that a new one could not
// replace (see settings_file.cpp): the whole content over its start in one write,
// then cut to the content's length, then flushed, so that wherever the run is
// stopped the file begins with six whole lines, the old or the new.
//
// Two things keep that true against more than a stopped run:
//   - A lock: another installer writing the same file (through another of its
//     names) waits until this one is done, so two writes never mix. It is an
//     open-file-description lock on the whole file (F_OFD_SETLK, tried again while
//     another holds it: retry_while_held.h, for at most kLockPatience, after
//     which the run ends with code 33), let go when the file is closed; the
//     news program takes none, so its reads are never held up.
//   - Room first: before the first byte changes, the whole content must fit, within
//     the file size limit and in space the file system reserves for it (fallocate,
//     keeping the size, where the file system can); where it does not, the report
//     is 101 and the old file is as it was.
// A FIFO or device of that name has no start to write over, no length to cut and no
// room to take: it gets the content as a stream.
#pragma once

#include <string_view>

#include "io_failure.h"
#include "open_file.h"

namespace installer {

using files::FileDescriptor;

// Writes `content` into `file`, opened for writing, and closes it.
IoOutcome WriteInPlace(std::string_view content, FileDescriptor file);

}  // namespace installer

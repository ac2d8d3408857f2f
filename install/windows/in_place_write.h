// The settings file written where it stands, for a file that a new one could not
// replace (see settings_file.cpp). Every installer writes in place under a lock on
// the whole file, so two runs write one after the other. First the room is made: a
// file that must grow gets its last byte first, so that a file that cannot grow to
// the new length is refused before any of its bytes changes. Then the whole content
// goes over its start and the file is cut to length: it always begins with six
// whole lines, the old or the new. A holder that keeps its lock past kLockPatience
// ends the wait with its lock violation (033). A device or pipe answering to the
// name has no start to write over, no length to cut, no lock to take and nothing
// to flush to a disk: it gets the content as a stream.
#pragma once

#include <string_view>

#include "io_failure.h"
#include "open_file.h"

namespace installer {

// Writes `content` into `file`, opened for writing, and closes it.
IoOutcome WriteInPlace(std::string_view content, files::FileHandle file);

// In place where the name held no file of its own: a new file made under the name,
// never through a link, and written. `link` says a link stands there: then it is
// refused, since only a new file the directory takes could stand in its place, and
// writing in place would write what it leads to.
IoOutcome CreateInPlace(std::string_view content, bool link);

}  // namespace installer

// The settings file written where it stands, for a file that a new one could not
// replace (see settings_file.cpp). Every installer writes in place under a lock on
// the whole file, so two runs write one after the other. First the room is made: a
// file that must grow gets its last byte first, so that a file that cannot grow to
// the new length is refused before any of its bytes changes. Then the whole content
// goes over its start and the file is cut to length: it always begins with six
// whole lines, the old or the new. A device answering to the name has no start to
// write over, no length to cut and no lock to take: it gets the content as a stream.
#pragma once

#include <string_view>

#include "io_failure.h"
#include "open_file.h"

namespace installer {

// Writes `content` into `file`, opened for writing, and closes it; where `file` is
// empty, the settings file is created first.
IoOutcome WriteInPlace(std::string_view content, files::FileHandle file);

}  // namespace installer

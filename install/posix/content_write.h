// The settings file's bytes written whole to an open file.
#pragma once

#include <string_view>

#include "io_failure.h"

namespace installer {

// Writes `content` whole: from offset 0 where `atStart` (a regular file), else as a
// stream (a FIFO or device, opened non-blocking, whose slow writes wait at the
// console's wait point). A write that takes nothing counts as a full disk. On a
// failure the outcome names the line the writing stopped in.
IoOutcome WriteContent(int fd, std::string_view content, bool atStart);

}  // namespace installer

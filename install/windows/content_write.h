// The settings file's bytes written whole to an open file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

#include "io_failure.h"

namespace installer {

// Where the bytes go: each at its own offset in the file, or, for a device, where
// the device takes it.
enum class Where { AtOffsets, AsTheDeviceTakesIt };

// Writes `content` from byte `from` to its end; a write that takes nothing counts as
// a full disk. On failure, the outcome names the line the write stopped in.
IoOutcome WriteContent(HANDLE file, std::string_view content, std::size_t from = 0, Where where = Where::AtOffsets);

}  // namespace installer

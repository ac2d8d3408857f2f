// A failed Windows call as a file step's outcome: its GetLastError() number, which
// error_code.cpp turns into the report's code and the cause's words.
#pragma once

#include <windows.h>

#include <cstdint>

#include "io_failure.h"

namespace installer {

inline IoOutcome Failed(DWORD error, IoStep step, std::uint16_t part = 0) {
    return FailedWith(static_cast<int>(error), step, part);
}

}  // namespace installer

// Line input's state between calls: the 128-byte line buffer that the recall keys
// read the previous line from.
#pragma once

namespace console {

// Gives the line buffer its start state (never written, nothing to recall).
void ResetLineBuffer();

}  // namespace console

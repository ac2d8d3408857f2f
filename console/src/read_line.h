// Line input with echo and the PC's editing keys, over the 128-byte line buffer that
// the recall keys read the previous line from, kept between calls.
#pragma once

#include <optional>
#include <string>

#include "console/screen_model.h"

namespace console {

// Reads keys from `nextKey` until Enter or the end of input and returns the line:
// 0-126 characters of 0x20-0xFF, without its end; nothing when the input ended with
// no line pending. The echo goes through the console's text operations at the cursor
// of `screen`, the model they draw on. `nextKey` gives key codes (key_decoder.h)
// and answers a Ctrl-Break or a termination itself.
std::optional<std::string> EditLine(const ScreenModel& screen, int (*nextKey)());

// Gives the line buffer its start state (never written, nothing to recall).
void ResetLineBuffer();

}  // namespace console

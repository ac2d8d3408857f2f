// The encoding this run speaks to its terminal in, output and keys alike, as the
// platform's environment tells it. Plain output follows it too.
#pragma once

#include "charset.h"

namespace console::encoding {

struct TerminalEncoding {
    Charset charset = Charset::Utf8;
    KeyBytes keys;  // how the keyboard reads bytes 0x80-0xFF
};

// POSIX: the forcing variable, else the terminal type, else the locale's code set
// (ChooseCharset). Windows: UTF-8, since console cells carry Unicode.
TerminalEncoding FromEnvironment();

}  // namespace console::encoding

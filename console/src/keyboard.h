// Where keys come from on each platform: a terminal or console, a pipe or a file.
// Whatever the source, line input gets the key codes of key_decoder.h. (A headless
// run's keys come from the bursts its test queues: decoded_keys.h.)
#pragma once

#include "charset.h"
#include "key_decoder.h"

namespace console::keyboard {

// `readsKeys`: the program reads keys, so an input terminal or console is set to
// hand over every key as it is typed (POSIX: raw mode) until the program ends.
// `keyBytes`: how this run's terminal sends bytes 0x80-0xFF.
void Open(bool readsKeys, const KeyBytes& keyBytes);

// Whether keys come from a terminal or console (a person is typing).
bool Interactive();

// The next key. Where none is decoded yet it waits at the wait point, which shows
// what is drawn first. A Ctrl-Break the wait learned of comes as kBreakKey, as a
// typed Ctrl-C does, and a termination as kTermination: the caller answers both.
int ReadKey();

}  // namespace console::keyboard

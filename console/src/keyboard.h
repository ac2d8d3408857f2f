// Where keys come from: the platform's input (a terminal or console, a pipe or a
// file), or the bursts a headless test queues. Whatever the source, line input gets
// the key codes of key_decoder.h.
#pragma once

#include <string_view>

#include "key_decoder.h"

namespace console::keyboard {

// The platform's (posix/keyboard.cpp, windows/keyboard.cpp):

// `readsKeys`: the program reads keys, so an input terminal or console is set to
// hand over every key as it is typed (POSIX: raw mode) until the program ends.
void Open(bool readsKeys);

// Whether keys come from a terminal or console (a person is typing).
bool Interactive();

// Waits for the next key of the platform's input. Shows what is drawn before it waits.
int ReadKey();

// Shared (decoded_keys.cpp):

// The next key: in a headless run from the queued bursts, else ReadKey().
int NextKey();

void StartHeadless();
void AddHeadlessBurst(std::string_view bytes);

}  // namespace console::keyboard

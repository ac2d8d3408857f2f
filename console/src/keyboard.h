// Where keys come from: the input terminal in raw mode, a pipe or file, or the bursts
// a headless test queues. Bytes go through the key decoder into the key codes that
// line input acts on.
#pragma once

#include <string_view>

namespace console::keyboard {

// Key codes: 0x00-0xFF as the PC keyboard delivers them (0x08 Backspace, 0x0D Enter,
// 0x1B Esc, 0x01 Ctrl-A, 0x04 Ctrl-D, 0x06 Ctrl-F, 0x13 Ctrl-S, 0x20-0xFF characters),
// and two that no key byte can mean.
inline constexpr int kBreakKey = 0x100;    // Ctrl-C
inline constexpr int kEndOfInput = 0x101;  // the input has ended

// `readsKeys`: the program reads keys, so an input terminal is put in raw mode
// until the program ends.
void Open(bool readsKeys);

// Whether keys come from a terminal (a person is typing).
bool Interactive();

// Waits for the next key. Shows what is drawn before it waits.
int NextKey();

void StartHeadless();
void AddHeadlessBurst(std::string_view bytes);

// Gives ReadLine's line buffer its start state (never written, nothing to recall).
void ResetLineBuffer();

}  // namespace console::keyboard

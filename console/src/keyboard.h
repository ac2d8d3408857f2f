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

// Keys typed at a terminal while no prompt reads (the program draws, sounds a tone,
// waits for a file): what the terminal holds now is taken in without waiting and
// kept, in its order, for the next prompt. Nothing is read ahead of a pipe or file,
// whose bytes only a prompt reads (a Ctrl-C byte there is a key like any other), nor
// of a Windows console, where Ctrl-C is a control event.
void TakeTypedAhead();

// Whether a Ctrl-C is among the keys typed and not yet read by line input (those
// taken in, and those a prompt read and left over): a Ctrl-Break, as SIGINT is at a
// terminal that is not raw.
bool BreakTypedAhead();

// Whether a wait for something else should hear keys typed meanwhile (Hears), for
// TakeTypedAhead to take in at once: at a terminal, while there is room to keep
// them.
bool HearsTyping();

// At the program's end: the keys typed at a terminal that no prompt read (typed
// ahead, or read with a prompt's keys and left over) go back to the terminal's
// input in their order, in front of what the terminal still holds, for whatever
// reads it next (the shell), as keys left in the terminal do; those up to a Ctrl-C
// were the program's, and so is the LF of a last line ended by CR LF. No more goes
// back than the terminal's input queue takes. Nothing elsewhere: nothing
// is read ahead of a pipe, a file or a Windows console.
void GiveBackUnread();

}  // namespace console::keyboard

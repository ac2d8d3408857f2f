// The input terminal's modes: raw from the moment the program reads keys until it
// ends, given back on every way out and while job control has the program stopped.
#pragma once

namespace console::input_modes {

// Standard input, where it is a terminal, hands over every key as it is typed and
// shows nothing by itself; the undo step is registered. Nothing otherwise.
void MakeRaw();

// The modes as they were before MakeRaw, and raw again; nothing where MakeRaw did
// nothing.
void GiveBack();
void TakeAgain();

}  // namespace console::input_modes

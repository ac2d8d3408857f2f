// The speaker: a Linux virtual console's tone generator where the console allows
// it, else the terminal's bell, and silence in plain output.
#pragma once

namespace console::speaker {

void Open(bool terminal);
// Shows what is drawn, then sounds: the tone never comes before the screen it
// belongs to.
void Tone(unsigned hz);
void Silence();

}  // namespace console::speaker

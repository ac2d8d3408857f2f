// The PC speaker's tone: Tone starts it, Silence ends it, and it sounds through the
// pauses between them. Each platform sounds it its own way: POSIX with a Linux
// virtual console's tone generator where the console allows it, else the terminal's
// bell once per tone; Windows with the system's Beep, for the length of each pause
// (process::SleepFor). Nothing sounds in plain output.
#pragma once

namespace console::speaker {

// `terminal`: the screen is shown on a terminal or console, not as plain text.
void Open(bool terminal);
// Shows what is drawn, then sounds: the tone never comes before the screen it
// belongs to.
void Tone(unsigned hz);
void Silence();

}  // namespace console::speaker

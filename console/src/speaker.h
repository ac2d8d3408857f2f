// The speaker a display sounds its tones with. POSIX: a Linux virtual console's tone
// generator, where the console lets the program sound it; it sounds from Start to
// Stop (elsewhere the display rings the terminal's bell instead). Windows: the
// system's Beep, which sounds only for a given time, so Start only notes the pitch
// and each pause sounds it for the pause's length.
#pragma once

namespace console::speaker {

// Whether there is a speaker to sound; where it sounds on by itself, registers the
// undo step that stops it, so that no tone outlives the program.
bool Open();
void Start(unsigned hz);
// The pause of `ms` that the tone sounds through: Windows sounds it now, for that
// long; a tone generator needs nothing, it sounds until Stop.
void SoundFor(unsigned ms);
void Stop();

}  // namespace console::speaker

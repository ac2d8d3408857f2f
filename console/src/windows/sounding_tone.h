// The Windows speaker sounds a tone only for a given time (Beep), while the
// console's Tone sounds until Silence. So Tone only notes the pitch, and each pause
// sounds it for the pause's length.
#pragma once

namespace console::speaker {

// The pitch in Hz that Tone set and Silence has not ended, or 0.
unsigned SoundingTone();

}  // namespace console::speaker

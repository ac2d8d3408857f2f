#include "console_core.h"
#include "windows/sounding_tone.h"
#include "speaker.h"

namespace console::speaker {
namespace {

bool sounds = false;  // a console is there to beep at
unsigned sounding = 0;

}  // namespace

// In plain output, as on other platforms, nothing sounds.
void Open(bool terminal) {
    sounds = terminal;
    sounding = 0;
}

void Tone(unsigned hz) {
    core::PresentNow();
    if (sounds) sounding = hz;
}

void Silence() { sounding = 0; }

unsigned SoundingTone() { return sounding; }

}  // namespace console::speaker

#include "speaker.h"

#include <sys/ioctl.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/kd.h>
#endif

#include "console_core.h"
#include "restore_stack.h"
#include "display.h"

namespace console::speaker {
namespace {

enum class Sound { None, ToneGenerator, Bell };
Sound sound = Sound::None;

// The tone generator counts periods of the PC timer's clock.
constexpr unsigned long kTimerHz = 1'193'180;

#ifdef __linux__
bool SetToneGenerator(unsigned long period) {
    return ::ioctl(STDOUT_FILENO, KIOCSOUND, period) == 0;
}

// Also a restore step: no tone may outlive the program, however it ends.
void StopToneGenerator() { SetToneGenerator(0); }

bool ToneGeneratorAvailable() { return SetToneGenerator(0); }
#else
bool SetToneGenerator(unsigned long) { return false; }
void StopToneGenerator() {}
bool ToneGeneratorAvailable() { return false; }
#endif

}  // namespace

void Open(bool terminal) {
    sound = Sound::None;
    if (!terminal) return;
    // Only a virtual console the program may sound has a tone generator; every
    // other terminal gets its bell.
    if (!ToneGeneratorAvailable()) {
        sound = Sound::Bell;
        return;
    }
    sound = Sound::ToneGenerator;
    static bool restorePushed = false;
    if (!restorePushed) restore_stack::Push(StopToneGenerator);
    restorePushed = true;
}

void Tone(unsigned hz) {
    switch (sound) {
        case Sound::ToneGenerator:
            core::PresentNow();
            if (hz > 0) SetToneGenerator(kTimerHz / hz);
            break;
        case Sound::Bell:
            // The bell rides in the same write as the drawing, right behind it.
            display::Bell(core::Model());
            break;
        case Sound::None:
            core::PresentNow();
            break;
    }
}

void Silence() {
    if (sound == Sound::ToneGenerator) StopToneGenerator();
}

}  // namespace console::speaker

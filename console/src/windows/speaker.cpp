#include <windows.h>

#include "speaker.h"

namespace console::speaker {
namespace {

unsigned sounding = 0;  // the pitch Start set and Stop has not ended, or 0

}  // namespace

// The system's Beep is always there to call; where no speaker sounds it, it
// returns at once.
bool Open() {
    sounding = 0;
    return true;
}

void Start(unsigned hz) { sounding = hz; }

// Beep blocks for its length where a speaker sounds it.
void SoundFor(unsigned ms) {
    if (sounding != 0 && ms > 0) ::Beep(sounding, ms);
}

void Stop() { sounding = 0; }

}  // namespace console::speaker

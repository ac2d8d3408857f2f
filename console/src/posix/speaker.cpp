#include "speaker.h"

#include <sys/ioctl.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/kd.h>
#endif

#include "restore_stack.h"

namespace console::speaker {
namespace {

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

// Only a virtual console the program may sound has a tone generator.
bool Open() {
    if (!ToneGeneratorAvailable()) return false;
    static bool restorePushed = false;
    if (!restorePushed) restore_stack::Push(StopToneGenerator);
    restorePushed = true;
    return true;
}

void Start(unsigned hz) {
    if (hz > 0) SetToneGenerator(kTimerHz / hz);
}

// The tone generator sounds until it is stopped: a pause needs nothing of it.
void SoundFor(unsigned) {}

void Stop() { StopToneGenerator(); }

}  // namespace console::speaker

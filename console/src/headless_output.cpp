/*
 * Tone, Pause and Silence append to one log through Record, so events keep their call order.
 */
#include "headless_output.h"

namespace console {

void HeadlessOutput::Record(headless::SpeakerEvent::Kind kind, unsigned value) {
    speakerLog_.push_back({kind, value, *model_});
}

void HeadlessOutput::Tone(unsigned hz) { Record(headless::SpeakerEvent::Kind::Tone, hz); }

bool HeadlessOutput::Pause(unsigned ms) {
    Record(headless::SpeakerEvent::Kind::Pause, ms);
    return false;
}

void HeadlessOutput::Silence() { Record(headless::SpeakerEvent::Kind::Silence, 0); }

// Throwing keeps the [[noreturn]] promise: control leaves without returning to the caller.
void HeadlessOutput::Close(int status) { throw headless::ProgramEnd{status}; }

}  // namespace console

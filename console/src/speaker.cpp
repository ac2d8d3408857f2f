// Placeholder until the speaker lands: silent everywhere.
#include "speaker.h"

namespace console::speaker {

void Open(bool) {}
void Tone(unsigned) {}
void Silence() {}

}  // namespace console::speaker

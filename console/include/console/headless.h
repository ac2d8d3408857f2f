// A console without a terminal, for tests: the screen model only, keys given by
// the test, speaker use recorded with its durations, and the end of the program
// thrown instead of exiting the process.
#pragma once

#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/screen_model.h"

namespace console::headless {

// Starts a headless run in the console's start state (blank screen, cursor at
// 1,1, attribute 0x07, empty line buffer). `keys` is the first burst of input.
void Start(std::string_view keys = {});

// Queues one more burst of input bytes. Bytes of one burst arrive together; between
// two bursts the keyboard's short wait for an escape sequence runs out. When every
// burst is read the input has ended.
void AddKeys(std::string_view bytes);

const ScreenModel& Screen();

struct SpeakerEvent {
    enum class Kind { Tone, Pause, Silence };
    Kind kind;
    unsigned value;      // Hz for Tone, milliseconds for Pause, 0 for Silence
    ScreenModel screen;  // the screen as it stood when the event happened
};
const std::vector<SpeakerEvent>& SpeakerLog();

// Thrown by EndProgram in a headless run.
struct ProgramEnd {
    int status;
};

}  // namespace console::headless

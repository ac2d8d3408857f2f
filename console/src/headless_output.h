// The headless recorder: the output of a run without a terminal (console/headless.h).
// It shows nothing: the test reads the model itself. It records the speaker's use
// with the screen as it stood, takes no time for a pause, and hands the end's status
// to the test by throwing it.
#pragma once

#include <vector>

#include "console/headless.h"
#include "console/screen_model.h"
#include "output.h"

namespace console {

class HeadlessOutput final : public Output {
public:
    explicit HeadlessOutput(const ScreenModel& model) : model_(&model) {}

    void Present() override {}
    void Tone(unsigned hz) override;
    bool Pause(unsigned ms) override;
    void Silence() override;
    [[noreturn]] void Close(int status) override;
    void CloseAtOnce() override {}

    const std::vector<headless::SpeakerEvent>& SpeakerLog() const { return speakerLog_; }

private:
    void Record(headless::SpeakerEvent::Kind kind, unsigned value);

    const ScreenModel* model_;
    std::vector<headless::SpeakerEvent> speakerLog_;
};

}  // namespace console

// What a headless run's speaker did, checked as the beep a flow sounds.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "console/headless.h"

namespace test_support {

// Whether `log` is one beep and nothing else: a tone of `hz`, a pause of `ms`, and
// the silence after it.
inline testing::AssertionResult IsOneBeep(const std::vector<console::headless::SpeakerEvent>& log, unsigned hz,
                                          unsigned ms) {
    using Kind = console::headless::SpeakerEvent::Kind;
    if (log.size() != 3) return testing::AssertionFailure() << log.size() << " speaker events, not 3";
    if (log[0].kind != Kind::Tone || log[0].value != hz) return testing::AssertionFailure() << "no tone of " << hz << " Hz first";
    if (log[1].kind != Kind::Pause || log[1].value != ms) return testing::AssertionFailure() << "no pause of " << ms << " ms second";
    if (log[2].kind != Kind::Silence) return testing::AssertionFailure() << "no silence last";
    return testing::AssertionSuccess();
}

}  // namespace test_support

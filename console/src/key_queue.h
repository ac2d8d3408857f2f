// Decoded keys on their way to line input, the same on every platform: the keys
// one decoder step completed, handed out one at a time, and the bursts of bytes a
// headless test queues, decoded into such keys.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "key_decoder.h"

namespace console::keyboard {

// The keys of the last decoder step that have not been handed out yet.
class ReadyKeys {
public:
    bool Any() const { return taken_ < keys_.count; }
    int Take() { return keys_.codes[taken_++]; }
    // Replaces what was left with the keys of a new step.
    void Set(Keys keys) {
        keys_ = keys;
        taken_ = 0;
    }

private:
    Keys keys_;
    int taken_ = 0;
};

// The input of a headless run: each burst as if it came in one read, and the short
// wait for a following byte running out between bursts, so a lone Esc at the end
// of a burst is the Esc key.
class HeadlessBursts {
public:
    void Add(std::string_view bytes) { bursts_.emplace_back(bytes); }
    // The next key, or kEndOfInput once every burst is used up.
    int NextKey();

private:
    std::deque<std::string> bursts_;
    int from_ = 0;  // the next byte of the first burst
    KeyDecoder decoder_;
    ReadyKeys ready_;
};

}  // namespace console::keyboard

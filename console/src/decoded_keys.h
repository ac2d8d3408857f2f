// Decoded keys on their way to line input, the same on every platform and for every
// source: bytes arrive in chunks (a read of a terminal, pipe or file, or a burst a
// headless test queues), go through the key decoder, and come out one key at a time.
// A source says only what arrived; the decoding never differs between them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

#include "key_decoder.h"
#include "wait_point.h"

namespace console::keyboard {

// How long a lone Esc waits for the rest of an escape sequence. A terminal sends a
// sequence in one write, so the rest comes at once; a person never types that fast.
// Short enough that Esc does not feel slow.
inline constexpr unsigned kEscapeWaitMs = 30;

// What a source has to say when asked for more input.
struct Arrival {
    enum class Kind {
        Bytes,       // `count` bytes are in the buffer (0: none yet, ask again)
        WaitRanOut,  // nothing came within the short wait for a following byte
        Ended,       // the input has ended, or failed
        Woke,        // the wait learned of `woke` instead (a Ctrl-Break, a termination)
    };
    Kind kind = Kind::Bytes;
    int count = 0;
    wait_point::Woke woke = wait_point::Woke::Ready;
};

class DecodedKeys {
public:
    // The next key, or kEndOfInput once the source has ended and no key is left;
    // kBreakKey or kTermination for what the source's wait learned of instead.
    // `source(buffer, waiting)` is asked whenever every byte so far is decoded;
    // `waiting` says that the decoder holds part of a key, so the source should wait
    // only briefly for the next byte.
    template <typename Source>
    int NextKey(Source&& source) {
        for (;;) {
            if (taken_ < ready_.count) return ready_.codes[taken_++];
            if (from_ < to_) {
                Take(decoder_.Feed(bytes_[from_++]));
                continue;
            }
            const Arrival arrival = source(std::span<std::uint8_t>(bytes_), decoder_.Waiting());
            switch (arrival.kind) {
                case Arrival::Kind::Bytes:
                    from_ = 0;
                    to_ = arrival.count;
                    break;
                case Arrival::Kind::WaitRanOut:
                    Take(decoder_.WaitRanOut());
                    break;
                case Arrival::Kind::Ended:
                    // What the decoder holds is complete: no byte follows it.
                    Take(decoder_.WaitRanOut());
                    if (ready_.empty()) return kEndOfInput;
                    break;
                case Arrival::Kind::Woke:
                    return arrival.woke == wait_point::Woke::Break ? kBreakKey : kTermination;
            }
        }
    }

    // Whether a Ctrl-C is among what is held and not yet handed out: the keys of the
    // last decoder step, the bytes not yet decoded (0x03 is Ctrl-C to the decoder in
    // every state it can be in).
    bool HoldsBreak() const {
        for (int i = taken_; i < ready_.count; ++i) {
            if (ready_.codes[i] == kBreakKey) return true;
        }
        return std::find(bytes_.begin() + from_, bytes_.begin() + to_, 0x03) != bytes_.begin() + to_;
    }

    // The bytes read but not yet decoded.
    std::string_view Undecoded() const {
        return {reinterpret_cast<const char*>(bytes_.data()) + from_, static_cast<std::size_t>(to_ - from_)};
    }

    // Whether the last byte decoded was a CR, so that a LF next is part of its Enter.
    bool AfterCr() const { return decoder_.AfterCr(); }

    void SetKeyBytes(const KeyBytes& keyBytes) { decoder_.SetKeyBytes(keyBytes); }
    void SetFromTerminal(bool fromTerminal) { decoder_.SetFromTerminal(fromTerminal); }

private:
    void Take(Keys keys) {
        ready_ = keys;
        taken_ = 0;
    }

    KeyDecoder decoder_;
    Keys ready_;  // the keys of the last decoder step, handed out from `taken_`
    int taken_ = 0;
    std::array<std::uint8_t, 256> bytes_{};  // read but not yet decoded, from `from_` to `to_`
    int from_ = 0, to_ = 0;
};

// The input of a headless run: each burst as if it came in one read, and the short
// wait for a following byte running out between bursts, so a lone Esc at the end
// of a burst is the Esc key. Bursts added after the input ended are read on.
class HeadlessBursts {
public:
    void Add(std::string_view bytes) { bursts_.emplace_back(bytes); }
    // The next key, or kEndOfInput while every burst is used up.
    int NextKey() {
        return keys_.NextKey([this](std::span<std::uint8_t> buffer, bool) { return Arrive(buffer); });
    }

private:
    Arrival Arrive(std::span<std::uint8_t> buffer);

    std::deque<std::string> bursts_;
    std::size_t from_ = 0;  // the next byte of the first burst
    DecodedKeys keys_;
};

}  // namespace console::keyboard

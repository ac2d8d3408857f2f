/*
 * Plays queued bursts to the key decoder: each one's bytes, then a wait that ran out, and the end
 * once none is left.
 */
#include "decoded_keys.h"

#include <algorithm>

namespace console::keyboard {

Arrival HeadlessBursts::Arrive(std::span<std::uint8_t> buffer) {
    if (bursts_.empty()) return {Arrival::Kind::Ended};
    const std::string& burst = bursts_.front();
    // Met on the call after the last byte went out; an empty burst gives only this.
    if (from_ == burst.size()) {
        bursts_.pop_front();
        from_ = 0;
        return {Arrival::Kind::WaitRanOut};
    }
    // A burst of 300 bytes fills the 256-byte buffer once, then gives 44.
    const std::size_t count = std::min(buffer.size(), burst.size() - from_);
    std::copy_n(burst.begin() + static_cast<std::ptrdiff_t>(from_), count, buffer.begin());
    from_ += count;
    return {Arrival::Kind::Bytes, static_cast<int>(count)};
}

}  // namespace console::keyboard

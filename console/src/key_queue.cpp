/*
 * Decodes queued bursts one byte at a time, and only once ready_ is empty, since Set would discard
 * leftover keys.
 */
#include "key_queue.h"

#include "keyboard.h"

namespace console::keyboard {

int HeadlessBursts::NextKey() {
    for (;;) {
        if (ready_.Any()) return ready_.Take();
        if (bursts_.empty()) return kEndOfInput;
        const std::string& burst = bursts_.front();
        if (from_ < static_cast<int>(burst.size())) {
            ready_.Set(decoder_.Feed(static_cast<std::uint8_t>(burst[from_++])));
            continue;
        }
        bursts_.pop_front();
        from_ = 0;
        // If the decoder held nothing, no key results and the loop continues.
        ready_.Set(decoder_.WaitRanOut());
    }
}

}  // namespace console::keyboard

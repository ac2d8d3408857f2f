#include "keyboard.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <span>

#include "decoded_keys.h"
#include "posix/input_modes.h"
#include "wait_point.h"

namespace console::keyboard {
namespace {

struct KeyboardState {
    bool readsKeys = false;
    bool interactive = false;
    DecodedKeys stream;
};

KeyboardState state;

// What stdin has, up to a chunk, so that pasted text is taken in one go and
// decoded key by key. The wait shows what is drawn; what it learns instead of
// input (a Ctrl-Break, a termination) goes back to the caller.
Arrival ReadStdin(std::span<std::uint8_t> buffer, bool waiting) {
    using wait_point::Woke;
    const std::optional<wait_point::Deadline> limit =
        waiting ? std::optional(wait_point::After(kEscapeWaitMs)) : std::nullopt;
    switch (const Woke woke = wait_point::ForKeys(limit)) {
        case Woke::TimeUp: return {Arrival::Kind::WaitRanOut};
        case Woke::Break:
        case Woke::Termination: return {Arrival::Kind::Woke, 0, woke};
        case Woke::Ready: break;
    }
    ssize_t n = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n > 0) return {Arrival::Kind::Bytes, static_cast<int>(n)};
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        // Interrupted, or stdin is non-blocking: the next wait lets pending signals act.
        return {Arrival::Kind::Bytes, 0};
    }
    // The end of a pipe or file, or a terminal that went away (EIO).
    return {Arrival::Kind::Ended};
}

}  // namespace

void Open(bool readsKeys, const KeyBytes& keyBytes) {
    state = KeyboardState{};
    if (!readsKeys) return;
    state.readsKeys = true;
    state.stream.SetKeyBytes(keyBytes);
    state.interactive = isatty(STDIN_FILENO) == 1;
    state.stream.SetFromTerminal(state.interactive);
    if (state.interactive) input_modes::MakeRaw();
}

bool Interactive() { return state.interactive; }

int ReadKey() { return state.readsKeys ? state.stream.NextKey(ReadStdin) : kEndOfInput; }

}  // namespace console::keyboard

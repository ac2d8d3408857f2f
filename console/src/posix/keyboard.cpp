#include "keyboard.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <string>

#include "decoded_keys.h"
#include "posix/input_modes.h"
#include "posix/job_control.h"
#include "wait_point.h"

namespace console::keyboard {
namespace {

// The most bytes typed ahead that are kept for the next prompt: what a terminal's
// own input queue holds. Beyond it the rest waits in the terminal, as ever.
constexpr std::size_t kTypedAheadMost = 4096;

struct KeyboardState {
    bool readsKeys = false;
    bool interactive = false;
    DecodedKeys stream;
    std::string typedAhead;  // read while no prompt read, for the next prompt, in order
    bool endedAhead = false;  // a read ahead met the terminal's end: the prompt's own read tells
};

KeyboardState state;

// What the terminal holds now, without waiting, into typedAhead, up to `most` bytes.
void ReadAhead(std::size_t most = kTypedAheadMost) {
    while (state.typedAhead.size() < most && !state.endedAhead) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) != 1) return;
        // In the background the keys are the foreground's, and the read would stop us.
        if (job_control::InBackground()) return;
        char chunk[256];
        const std::size_t room = std::min(sizeof chunk, most - state.typedAhead.size());
        const ssize_t n = ::read(STDIN_FILENO, chunk, room);
        if (n > 0) {
            state.typedAhead.append(chunk, static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            return;
        } else {
            state.endedAhead = true;
        }
    }
}

// What stdin has, up to a chunk, so that pasted text is taken in one go and
// decoded key by key; the keys typed ahead first. The wait shows what is drawn;
// what it learns instead of input (a Ctrl-Break, a termination) goes back to the
// caller.
Arrival ReadStdin(std::span<std::uint8_t> buffer, bool waiting) {
    if (!state.typedAhead.empty()) {
        const std::size_t count = std::min(buffer.size(), state.typedAhead.size());
        std::copy_n(state.typedAhead.begin(), count, buffer.begin());
        state.typedAhead.erase(0, count);
        return {Arrival::Kind::Bytes, static_cast<int>(count)};
    }
    using wait_point::Woke;
    const std::optional<wait_point::Deadline> limit =
        waiting ? std::optional(wait_point::After(kEscapeWaitMs)) : std::nullopt;
    switch (const Woke woke = wait_point::ForKeys(limit)) {
        case Woke::TimeUp: return {Arrival::Kind::WaitRanOut};
        case Woke::Break:
        case Woke::Termination: return {Arrival::Kind::Woke, 0, woke};
        case Woke::Ready:
        case Woke::Typed: break;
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

void TakeTypedAhead() {
    if (state.interactive) ReadAhead();
}

bool BreakTypedAhead() {
    return state.interactive && (state.typedAhead.find('\x03') != std::string::npos || state.stream.HoldsBreak());
}

bool HearsTyping() {
    return state.interactive && !state.endedAhead && state.typedAhead.size() < kTypedAheadMost;
}

void GiveBackUnread() {
    if (!state.interactive) return;
    // All the terminal holds first, so that nothing typed before gets behind what
    // goes back (a terminal's input queue is a few kilobytes).
    ReadAhead(16 * kTypedAheadMost);
    std::string unread = std::string(state.stream.Undecoded()) + state.typedAhead;
    state.typedAhead.clear();
    if (const std::size_t ctrlC = unread.rfind('\x03'); ctrlC != std::string::npos) unread.erase(0, ctrlC + 1);
    // As if typed again (TIOCSTI), while the terminal is still raw: not echoed, and
    // a Ctrl-Z no signal. Where the system keeps that to its administrators, the
    // rest is dropped, as keys a program has read are.
    for (char c : unread) {
        if (::ioctl(STDIN_FILENO, TIOCSTI, &c) != 0) break;
    }
}

}  // namespace console::keyboard

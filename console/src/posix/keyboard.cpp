#include "keyboard.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "decoded_keys.h"
#include "posix/input_modes.h"
#include "posix/job_control.h"
#include "wait_point.h"

namespace console::keyboard {
namespace {

// What a terminal's input queue takes (Linux: 4,096 bytes less one). Bytes typed
// beyond it wait behind the queue, in the terminal, until a read makes room; a
// byte put back into a full queue (TIOCSTI) is dropped without an error. So the
// program never holds more than the queue could take back, and it reads a full
// queue only a key at a time: what it holds, with what the terminal holds, fits
// the queue at the end.
constexpr std::size_t kInputQueueBytes = 4095;

// The most bytes typed ahead that are kept for the next prompt.
constexpr std::size_t kTypedAheadMost = kInputQueueBytes;

struct KeyboardState {
    bool readsKeys = false;
    bool interactive = false;
    DecodedKeys stream;
    std::string typedAhead;  // read while no prompt read, for the next prompt, in order
    bool endedAhead = false;  // a read ahead met the terminal's end: the prompt's own read tells
};

KeyboardState state;

// How many bytes the input terminal's queue holds now.
std::size_t Queued() {
    int queued = 0;
    if (::ioctl(STDIN_FILENO, FIONREAD, &queued) != 0 || queued < 0) return 0;
    return static_cast<std::size_t>(queued);
}

// Whether standard input has bytes now. A terminal's poll also moves what waits
// behind its queue into the queue first, so Queued() is true after it.
bool InputNow() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) == 1;
}

// A full queue may have more behind it: reading from it lets that in, and then what
// the program holds and what the terminal holds no longer fit the queue together.
bool QueueFull() { return Queued() >= kInputQueueBytes; }

// How many bytes typed ahead may be kept now: what line input holds undecoded
// counts against the same limit. The one bound for both the wait that hears typing
// and the read that takes it in, so that no wait wakes for typing it cannot take.
std::size_t TypedAheadRoom() {
    return kTypedAheadMost - std::min(kTypedAheadMost, state.stream.Undecoded().size());
}

// What the terminal holds now, without waiting, into typedAhead, up to `most`
// bytes; a full queue (`evenFull` false) is left as it is, for the next prompt.
void ReadAhead(std::size_t most, bool evenFull) {
    while (state.typedAhead.size() < most && !state.endedAhead) {
        if (!InputNow()) return;
        if (!evenFull && QueueFull()) return;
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

// What stdin has: from a pipe or file up to a chunk, so that pasted text is taken in
// one go and decoded key by key; from a terminal one byte, so that nothing beyond the
// line's end is read (the rest stays in the terminal for whatever reads it next).
// The keys typed ahead first. The wait shows what is drawn;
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
    const std::size_t most = state.interactive ? 1 : buffer.size();
    ssize_t n = read(STDIN_FILENO, buffer.data(), most);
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
    if (state.interactive) ReadAhead(TypedAheadRoom(), false);
}

bool BreakTypedAhead() {
    return state.interactive && (state.typedAhead.find('\x03') != std::string::npos || state.stream.HoldsBreak());
}

bool HearsTyping() {
    return state.interactive && !state.endedAhead && state.typedAhead.size() < TypedAheadRoom() && !QueueFull();
}

void GiveBackUnread() {
    if (!state.interactive) return;
    std::string unread = std::string(state.stream.Undecoded()) + state.typedAhead;
    state.typedAhead.clear();
    // A last line ended by CR LF is one Enter: its LF, still in the terminal, is taken
    // too (where the queue is not full; a full one is not read into).
    if (state.stream.AfterCr()) {
        if (unread.empty()) {
            ReadAhead(1, false);
            unread = std::exchange(state.typedAhead, {});
        }
        if (unread.starts_with('\n')) unread.erase(0, 1);
    }
    // Nothing held and a full queue: what the terminal holds stays there, in its order
    // (reading it would let in what waits behind it, more than the queue takes back).
    if (unread.empty() && (!InputNow() || QueueFull())) return;
    // What the terminal holds goes behind what goes back, so it is read first: all of
    // it fits the queue with what is held, unless more was typed since the program
    // last read than the queue takes; then the oldest keys go back, as many as it takes.
    ReadAhead(16 * kInputQueueBytes, true);
    unread += state.typedAhead;
    state.typedAhead.clear();
    if (const std::size_t ctrlC = unread.rfind('\x03'); ctrlC != std::string::npos) unread.erase(0, ctrlC + 1);
    if (unread.size() > kInputQueueBytes) unread.resize(kInputQueueBytes);
    // As if typed again (TIOCSTI), while the terminal is still raw: not echoed, and
    // a Ctrl-Z no signal. Where the system keeps that to its administrators, the
    // rest is dropped, as keys a program has read are.
    for (char c : unread) {
        if (::ioctl(STDIN_FILENO, TIOCSTI, &c) != 0) break;
    }
}

}  // namespace console::keyboard

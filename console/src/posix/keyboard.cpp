#include "keyboard.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <span>

#include "console_core.h"
#include "decoded_keys.h"
#include "restore_stack.h"
#include "posix/signal_safe_wait.h"

namespace console::keyboard {
namespace {

// How long a lone Esc waits for the rest of an escape sequence. A terminal sends a
// sequence in one write, so the rest comes at once; a person never types that fast.
// Short enough that Esc does not feel slow.
constexpr int kEscapeWaitMs = 30;

enum class Source { None, Stream, Headless };

struct KeyboardState {
    Source source = Source::None;
    bool interactive = false;
    DecodedKeys stream;
    HeadlessBursts headless;
};

KeyboardState state;

// The input terminal's mode before the program made it raw, for the undo step.
termios savedMode{};

void RestoreMode() { tcsetattr(STDIN_FILENO, TCSANOW, &savedMode); }

// From now until the program ends, every key reaches the program as it is typed
// and nothing reaches the screen unless the program draws it.
void MakeInputRaw() {
    if (tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
    termios raw = savedMode;
    raw.c_lflag &= ~ECHO;     // typed keys are shown by line input, never by the terminal
    raw.c_lflag &= ~ICANON;   // keys arrive one by one, not as lines edited by the terminal
    raw.c_lflag &= ~ISIG;     // Ctrl-C, Ctrl-Z and Ctrl-\ are keys, not signals
    raw.c_lflag &= ~IEXTEN;   // Ctrl-V and Ctrl-O are keys too
    raw.c_iflag &= ~IXON;     // Ctrl-S and Ctrl-Q are keys, not flow control
    raw.c_iflag &= ~ICRNL;    // Enter arrives as the CR it is ...
    raw.c_iflag &= ~INLCR;    // ... and LF stays LF
    raw.c_iflag &= ~IGNCR;    // CR is never dropped
    raw.c_iflag &= ~ISTRIP;   // all eight bits of every byte
    raw.c_iflag &= ~BRKINT;   // a line break condition raises no SIGINT
    raw.c_cflag &= ~CSIZE;    // characters are ...
    raw.c_cflag |= CS8;       // ... eight bits wide
    raw.c_cc[VMIN] = 1;       // a read returns as soon as one byte is there
    raw.c_cc[VTIME] = 0;      // and has no timer of its own
    // Output processing (OPOST) stays as it was. TCSANOW keeps keys typed ahead.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
    restore_stack::Push(RestoreMode);
}

// Ctrl-Break and a termination are acted on before a wait starts, and as soon as
// one interrupts it.
void CheckSignals() {
    core::CheckTermination();
    core::CheckBreak();
}

// Waits until stdin has bytes, the short wait runs out (returns false) or the
// input ends. Signals take effect here: a termination or Ctrl-Break ends the
// program, a resize repaints.
bool WaitForBytes(bool briefly) {
    for (;;) {
        core::PresentNow();
        // A signal that arrives just before the wait must not leave the program
        // waiting for a key that may never come.
        timespec escapeWait{0, kEscapeWaitMs * 1'000'000L};
        int n = process::WaitUnlessSignalled(STDIN_FILENO, briefly ? &escapeWait : nullptr,
                                             CheckSignals);
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR && errno != EAGAIN) return true;  // let read() report the failure
        CheckSignals();
    }
}

// What stdin has, up to a chunk, so that pasted text is taken in one go and
// decoded key by key.
Arrival ReadStdin(std::span<std::uint8_t> buffer, bool waiting) {
    if (!WaitForBytes(waiting)) return {Arrival::Kind::WaitRanOut};
    ssize_t n = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n > 0) return {Arrival::Kind::Bytes, static_cast<int>(n)};
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        // Interrupted, or stdin is non-blocking: let pending signals act, then wait again.
        CheckSignals();
        return {Arrival::Kind::Bytes, 0};
    }
    // The end of a pipe or file, or a terminal that went away (EIO).
    return {Arrival::Kind::Ended};
}

}  // namespace

void Open(bool readsKeys) {
    state = KeyboardState{};
    if (!readsKeys) return;
    state.source = Source::Stream;
    state.interactive = isatty(STDIN_FILENO) == 1;
    if (state.interactive) MakeInputRaw();
}

bool Interactive() { return state.interactive; }

int NextKey() {
    switch (state.source) {
        case Source::Stream: return state.stream.NextKey(ReadStdin);
        case Source::Headless: return state.headless.NextKey();
        case Source::None: break;
    }
    return kEndOfInput;
}

void StartHeadless() {
    state = KeyboardState{};
    state.source = Source::Headless;
}

void AddHeadlessBurst(std::string_view bytes) { state.headless.Add(bytes); }

}  // namespace console::keyboard

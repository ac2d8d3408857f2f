#include "keyboard.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <span>

#include "console_core.h"
#include "decoded_keys.h"
#include "posix/job_control.h"
#include "process.h"
#include "restore_stack.h"

namespace console::keyboard {
namespace {

struct KeyboardState {
    bool readsKeys = false;
    bool interactive = false;
    DecodedKeys stream;
};

KeyboardState state;

// The input terminal's mode before the program made it raw, for the undo step, and
// the raw mode, for when the program continues after a stop.
termios savedMode{};
termios rawMode{};
bool inputMadeRaw = false;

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
    rawMode = raw;
    inputMadeRaw = true;
    restore_stack::Push(RestoreMode);
}

// What stdin has, up to a chunk, so that pasted text is taken in one go and
// decoded key by key. Signals take effect at the wait: a termination or Ctrl-Break
// ends the program, a resize repaints, job control stops or continues it.
Arrival ReadStdin(std::span<std::uint8_t> buffer, bool waiting) {
    const std::optional<unsigned> limit = waiting ? std::optional<unsigned>(kEscapeWaitMs) : std::nullopt;
    if (process::WaitFor(true, limit) == process::Waited::TimeUp) return {Arrival::Kind::WaitRanOut};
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

void Open(bool readsKeys) {
    state = KeyboardState{};
    if (!readsKeys) return;
    state.readsKeys = true;
    state.stream.SetKeyBytes(core::Encoding().keys);
    state.interactive = isatty(STDIN_FILENO) == 1;
    state.stream.SetFromTerminal(state.interactive);
    if (state.interactive) MakeInputRaw();
}

bool Interactive() { return state.interactive; }

int ReadKey() { return state.readsKeys ? state.stream.NextKey(ReadStdin) : kEndOfInput; }

void GiveBackInputModes() {
    if (inputMadeRaw) tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

void TakeInputModesAgain() {
    if (inputMadeRaw) tcsetattr(STDIN_FILENO, TCSANOW, &rawMode);
}

}  // namespace console::keyboard

#include "posix/input_modes.h"

#include <termios.h>
#include <unistd.h>

#include "restore_stack.h"

namespace console::input_modes {
namespace {

// The input terminal's mode before the program made it raw, for the undo step, and
// the raw mode, for when the program continues after a stop.
termios savedMode{};
termios rawMode{};
bool inputMadeRaw = false;

void RestoreMode() { tcsetattr(STDIN_FILENO, TCSANOW, &savedMode); }

}  // namespace

// From now until the program ends, every key reaches the program as it is typed
// and nothing reaches the screen unless the program draws it.
void MakeRaw() {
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

void GiveBack() {
    if (inputMadeRaw) tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

void TakeAgain() {
    if (inputMadeRaw) tcsetattr(STDIN_FILENO, TCSANOW, &rawMode);
}

}  // namespace console::input_modes

#include "display.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console_core.h"
#include "process.h"
#include "restore_stack.h"
#include "signals.h"
#include "terminal_renderer.h"

namespace console::display {
namespace {

struct Terminal {
    bool open = false;
    bool gone = false;  // the terminal went away: what is drawn from now on is dropped
    terminal_renderer::TerminalView view;
    std::string out;       // bytes for the terminal, sent up to `sent`
    std::size_t sent = 0;
};

Terminal terminal;

// Set while the terminal is in the program's modes; the crash path reads it.
volatile std::sig_atomic_t modesToRestore = 0;

// Runs from a crash signal's handler too: write(2) of constant bytes only.
void RestoreModes() {
    if (!modesToRestore) return;
    modesToRestore = 0;
    process::WriteStandardOutput(terminal_renderer::kRestoreModes);
}

void ReadSize(int& columns, int& rows) {
    winsize size{};
    columns = kColumns;
    rows = kRows;
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return;
    // A terminal that does not know its size reports 0: take the screen's.
    if (size.ws_col > 0) columns = size.ws_col;
    if (size.ws_row > 0) rows = size.ws_row;
}

bool TrueColorTerminal() {
    const char* colorterm = std::getenv("COLORTERM");
    if (colorterm == nullptr) return false;
    std::string_view value = colorterm;
    return value == "truecolor" || value == "24bit";
}

// A terminal set to non-blocking by someone sharing it: wait until it takes more,
// but not forever.
bool WaitUntilWritable() {
    constexpr int kPatienceMs = 10'000;
    pollfd fd{STDOUT_FILENO, POLLOUT, 0};
    for (;;) {
        int ready = ::poll(&fd, 1, kPatienceMs);
        if (ready < 0 && errno == EINTR) {
            core::CheckTermination();
            continue;
        }
        return ready > 0 && (fd.revents & POLLOUT) != 0;
    }
}

// Sends what is queued. Normally one write(); more only after a partial write or
// a signal. A termination signal handled in between may run Present or Close
// again: they carry on with the same queue, so nothing is sent twice or cut.
void Flush() {
    while (!terminal.gone && terminal.sent < terminal.out.size()) {
        ssize_t n = ::write(STDOUT_FILENO, terminal.out.data() + terminal.sent,
                            terminal.out.size() - terminal.sent);
        if (n > 0) {
            terminal.sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            core::CheckTermination();
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitUntilWritable()) continue;
            // What the terminal shows is unknown now: repaint it whole next time.
            terminal_renderer::Resize(terminal.view, terminal.view.columns, terminal.view.rows);
            break;
        } else {
            terminal.gone = true;  // EIO or EPIPE: nobody is reading any more
        }
    }
    terminal.out.clear();
    terminal.sent = 0;
}

void NoteResize() {
    if (!signals::TakeResize()) return;
    int columns = 0, rows = 0;
    ReadSize(columns, rows);
    terminal_renderer::Resize(terminal.view, columns, rows);
}

}  // namespace

bool Open() {
    if (!::isatty(STDOUT_FILENO)) return false;
    int columns = 0, rows = 0;
    ReadSize(columns, rows);
    terminal = Terminal{};
    terminal.open = true;
    terminal.view = terminal_renderer::NewView(columns, rows, TrueColorTerminal());
    // The modes themselves change with the first Present, in the same write as
    // the first drawing.
    static bool restorePushed = false;
    if (!restorePushed) restore_stack::Push(RestoreModes);
    restorePushed = true;
    modesToRestore = 1;
    return true;
}

void Present(const ScreenModel& model) {
    if (terminal.open && !terminal.gone) {
        NoteResize();
        terminal_renderer::AppendUpdate(terminal.view, model, terminal.out);
    }
    Flush();
}

void Bell(const ScreenModel& model) {
    if (!terminal.open || terminal.gone) return;
    NoteResize();
    terminal_renderer::AppendUpdate(terminal.view, model, terminal.out);
    terminal.out += '\a';
}

void Close(const ScreenModel& model) {
    if (terminal.open && !terminal.gone) {
        NoteResize();
        terminal_renderer::AppendUpdate(terminal.view, model, terminal.out);
        terminal_renderer::AppendClose(terminal.view, model, terminal.out);
    }
    terminal.open = false;
    Flush();
    modesToRestore = 0;
}

}  // namespace console::display

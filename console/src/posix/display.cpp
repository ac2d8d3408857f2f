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
#include "posix/job_control.h"
#include "posix/output_without_waiting.h"
#include "posix/signal_points.h"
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

// Runs from a signal's handler too: constant bytes, sent without waiting, since
// the terminal may take no more output.
void RestoreModes() {
    if (!modesToRestore) return;
    modesToRestore = 0;
    process::WriteWithoutWaiting(terminal_renderer::kRestoreModes);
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
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0 && (fd.revents & POLLOUT) != 0;
    }
}

// Sends what is queued. Normally one write(); more only after a partial write or
// a signal. A terminal that takes no more output (suspended, or nobody reading)
// blocks the write, but never the program's end: a signal that ends the program
// ends it from its handler meanwhile, and once one is pending only what the
// terminal takes at once is sent.
void Flush() {
    while (!terminal.gone && terminal.sent < terminal.out.size()) {
        const std::string_view rest = std::string_view(terminal.out).substr(terminal.sent);
        if (!signals::EnterBlockingWrite()) {
            if (process::WriteWithoutWaiting(rest) < rest.size()) {
                terminal_renderer::Invalidate(terminal.view);
            }
            break;
        }
        ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
        const int error = errno;
        const bool wouldBlock = n < 0 && (error == EAGAIN || error == EWOULDBLOCK);
        const bool writable = wouldBlock && WaitUntilWritable();
        signals::LeaveBlockingWrite();
        if (n > 0) {
            terminal.sent += static_cast<std::size_t>(n);
        } else if (n < 0 && error == EINTR) {
            continue;
        } else if (wouldBlock) {
            if (writable) continue;
            // What the terminal shows is unknown now: repaint it whole next time.
            terminal_renderer::Invalidate(terminal.view);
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

// Queues what brings the terminal up to date with `model`; false when there is no
// terminal to show it.
bool QueueUpdate(const ScreenModel& model) {
    if (!terminal.open || terminal.gone) return false;
    NoteResize();
    terminal_renderer::AppendUpdate(terminal.view, model, terminal.out);
    return true;
}

// A terminal that says it can do nothing but print gets plain text, as a file does.
bool DumbTerminal() {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::string_view(term) == "dumb";
}

}  // namespace

bool Open() {
    if (!::isatty(STDOUT_FILENO) || DumbTerminal()) return false;
    int columns = 0, rows = 0;
    ReadSize(columns, rows);
    terminal = Terminal{};
    terminal.open = true;
    terminal.view = terminal_renderer::NewView(columns, rows, TrueColorTerminal(), core::Encoding().charset);
    // The modes themselves change with the first Present, in the same write as
    // the first drawing.
    static bool restorePushed = false;
    if (!restorePushed) restore_stack::Push(RestoreModes);
    restorePushed = true;
    modesToRestore = 1;
    return true;
}

void Present(const ScreenModel& model) {
    QueueUpdate(model);
    Flush();
}

void Bell(const ScreenModel& model) {
    if (QueueUpdate(model)) terminal_renderer::AppendBell(terminal.out);
}

void Close(const ScreenModel& model) {
    if (QueueUpdate(model)) terminal_renderer::AppendClose(terminal.view, model, terminal.out);
    terminal.open = false;
    Flush();
    modesToRestore = 0;
}

void Suspend(const ScreenModel& model) {
    if (!QueueUpdate(model)) return;
    terminal_renderer::AppendClose(terminal.view, model, terminal.out);
    Flush();
    modesToRestore = 0;
}

void Resume() {
    if (!terminal.open || terminal.gone) return;
    signals::TakeResize();  // the size is read now in any case
    int columns = 0, rows = 0;
    ReadSize(columns, rows);
    terminal_renderer::Resize(terminal.view, columns, rows);
    modesToRestore = 1;
}

}  // namespace console::display

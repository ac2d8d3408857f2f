// The terminal that standard output is, as the output in use: the screen drawn by
// the renderer's bytes in one write, tones by the Linux console's tone generator where
// it may be sounded, else by the terminal's bell.
#include "display.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#include "posix/output_without_waiting.h"
#include "posix/signal_points.h"
#include "restore_stack.h"
#include "signals.h"
#include "speaker.h"
#include "terminal_renderer.h"

namespace console::display {
namespace {

// Set while the terminal is in the program's modes; the crash path reads it.
volatile std::sig_atomic_t modesToRestore = 0;

// Runs from a signal's handler too: constant bytes, sent without waiting, since
// the terminal may take no more output.
void RestoreModes() {
    if (!modesToRestore) return;
    modesToRestore = 0;
    standard_streams::WriteWithoutWaiting(terminal_renderer::kRestoreModes);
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

TerminalCapabilities CapabilitiesFromEnvironment() {
    const auto text = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string_view(value != nullptr ? value : "");
    };
    TerminalClues clues{text("TERM"), text("COLORTERM"), !text("TMUX").empty(), std::nullopt};
    if (const char* setting = std::getenv(kEraseVariable)) clues.eraseSetting = setting;
    return CapabilitiesOf(clues);
}

// A terminal set to non-blocking by someone sharing it: whether it takes more within
// the patience given, which is all a write of the display waits (no signal is
// answered meanwhile; that is the wait point's).
bool TakesMoreSoon() {
    constexpr int kPatienceMs = 10'000;
    pollfd fd{STDOUT_FILENO, POLLOUT, 0};
    for (;;) {
        int ready = ::poll(&fd, 1, kPatienceMs);
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0 && (fd.revents & POLLOUT) != 0;
    }
}

// A terminal that says it can do nothing but print gets plain text, as a file does.
bool DumbTerminal() {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::string_view(term) == "dumb";
}

class Terminal final : public Output {
public:
    Terminal() = default;
    // `toneGenerator`: the speaker sounds the tones, not the terminal's bell.
    Terminal(const ScreenModel& model, const terminal_renderer::TerminalView& view, bool toneGenerator)
        : model_(&model), open_(true), toneGenerator_(toneGenerator), view_(view) {}

    void Present() override {
        QueueUpdate();
        Flush();
    }

    void Tone(unsigned hz) override {
        if (toneGenerator_) {
            Present();
            speaker::Start(hz);
        } else if (QueueUpdate()) {
            // The bell rides in the same write as the drawing, right behind it.
            terminal_renderer::AppendBell(out_);
        }
    }

    bool Pause(unsigned ms) override {
        speaker::SoundFor(ms);
        return true;
    }

    void Silence() override {
        if (toneGenerator_) speaker::Stop();
    }

    void Suspend() override {
        if (!QueueUpdate()) return;
        terminal_renderer::AppendClose(view_, *model_, out_);
        Flush();
        modesToRestore = 0;
    }

    // Forgets what the terminal shows, its size included: the next Present repaints
    // the whole screen.
    void Resume() override {
        if (!open_ || gone_) return;
        signals::TakeResize();  // the size is read now in any case
        int columns = 0, rows = 0;
        ReadSize(columns, rows);
        terminal_renderer::Resize(view_, columns, rows);
        modesToRestore = 1;
    }

    void Close(int) override {
        Silence();
        CloseAtOnce();
    }

    // Close presents too: the last screen and the terminal's modes go in one write.
    void CloseAtOnce() override {
        if (QueueUpdate()) terminal_renderer::AppendClose(view_, *model_, out_);
        open_ = false;
        Flush();
        modesToRestore = 0;
    }

private:
    void NoteResize() {
        if (!signals::TakeResize()) return;
        int columns = 0, rows = 0;
        ReadSize(columns, rows);
        terminal_renderer::Resize(view_, columns, rows);
    }

    // Queues what brings the terminal up to date with the model; false when there
    // is no terminal to show it.
    bool QueueUpdate() {
        if (!open_ || gone_) return false;
        NoteResize();
        terminal_renderer::AppendUpdate(view_, *model_, out_);
        return true;
    }

    // Sends what is queued. Normally one write(); more only after a partial write or
    // a signal. A terminal that takes no more output (suspended, or nobody reading)
    // blocks the write, but never the program's end: a signal that ends the program
    // ends it from its handler meanwhile (a real-time one before the first wait
    // only once the write returns: signal_points.h), and once one is pending only
    // what the terminal takes at once is sent.
    void Flush() {
        while (!gone_ && sent_ < out_.size()) {
            const std::string_view rest = std::string_view(out_).substr(sent_);
            if (!signals::EnterBlockingWrite()) {
                if (standard_streams::WriteWithoutWaiting(rest) < rest.size()) terminal_renderer::Invalidate(view_);
                break;
            }
            ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
            const int error = errno;
            const bool wouldBlock = n < 0 && (error == EAGAIN || error == EWOULDBLOCK);
            const bool writable = wouldBlock && TakesMoreSoon();
            signals::LeaveBlockingWrite();
            if (n > 0) {
                sent_ += static_cast<std::size_t>(n);
            } else if (n < 0 && error == EINTR) {
                continue;
            } else if (wouldBlock) {
                if (writable) continue;
                // What the terminal shows is unknown now: repaint it whole next time.
                terminal_renderer::Invalidate(view_);
                break;
            } else {
                gone_ = true;  // EIO or EPIPE: nobody is reading any more
            }
        }
        out_.clear();
        sent_ = 0;
    }

    const ScreenModel* model_ = nullptr;
    bool open_ = false;
    bool toneGenerator_ = false;
    bool gone_ = false;  // the terminal went away: what is drawn from now on is dropped
    terminal_renderer::TerminalView view_;
    std::string out_;  // bytes for the terminal, sent up to `sent_`
    std::size_t sent_ = 0;
};

Terminal terminal;

}  // namespace

Output* Open(const ScreenModel& model, Charset charset) {
    if (!::isatty(STDOUT_FILENO) || DumbTerminal()) return nullptr;
    int columns = 0, rows = 0;
    ReadSize(columns, rows);
    const terminal_renderer::TerminalView view =
        terminal_renderer::NewView(columns, rows, CapabilitiesFromEnvironment(), charset);
    // The modes themselves change with the first Present, in the same write as
    // the first drawing.
    static bool restorePushed = false;
    if (!restorePushed) restore_stack::Push(RestoreModes);
    restorePushed = true;
    modesToRestore = 1;
    terminal = Terminal(model, view, speaker::Open());
    return &terminal;
}

}  // namespace console::display

#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>

extern char** environ;

namespace pty_terminal {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

[[noreturn]] void ThrowErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

milliseconds Remaining(Clock::time_point deadline) {
    auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    return std::max(left, milliseconds{0});
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

int StatusOf(int wait_status) {
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return WEXITSTATUS(wait_status);
}

std::vector<std::string> Environment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
    auto apply = [&env](const std::string& change) {
        std::string_view name = std::string_view(change).substr(0, change.find('='));
        std::erase_if(env, [name](const std::string& entry) {
            return std::string_view(entry).substr(0, entry.find('=')) == name;
        });
        if (change.find('=') != std::string::npos) env.push_back(change);
    };
    apply("TERM=xterm-256color");
    // The colors that tests read back are palette indexes (brown by its 256-color
    // one) and blanks are erased in their background, as xterm takes them, whatever
    // terminal the tests themselves were started from.
    apply("COLORTERM");
    apply("ORVANE_BCE");
    for (const std::string& change : changes) apply(change);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The child between fork and exec: only async-signal-safe calls. An exec
// failure goes back to the parent as an errno through `report`.
[[noreturn]] void RunChild(int slave, int report, const char* cwd, char* const* argv,
                           char* const* envp) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
    if (slave > 2) close(slave);
    // Ignored signals and the signal mask survive exec; the program gets a
    // clean start like one run from a shell.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &default_action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (cwd[0] == '\0' || chdir(cwd) == 0) execve(argv[0], argv, envp);
    int error = errno;
    [[maybe_unused]] ssize_t ignored = write(report, &error, sizeof error);
    _exit(127);
}

// The line settings of the terminal `tty` is open on.
TerminalModes ModesOf(int tty) {
    termios attributes{};
    if (tcgetattr(tty, &attributes) != 0) ThrowErrno("tcgetattr");
    return TerminalModes::Of(attributes);
}

}  // namespace

struct Session::Impl {
    int master = -1;
    // The parent's own open of the slave side (not shared with the program):
    // reads the line settings after the program ended, and carries the
    // end-of-output marker.
    int slave = -1;
    pid_t pid = -1;
    std::optional<int> status;
    bool drained = false;
    bool reading = true;  // false after end of output or CloseTerminal
    bool stopped_reading = false;  // StopReading: the master is left unread

    std::string output;
    std::string marker;  // written behind the program's last output once it ended
    std::string held;    // output held back while the marker may be split across reads
    bool awaiting_marker = false;

    Screen screen;
    std::function<std::string(std::string_view)> terminalCharset;
    TerminalModes initial_settings;

    Impl(int rows, int columns, Quirks quirks) : screen(rows, columns, quirks) {}

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    ~Impl() {
        if (pid > 0 && !status) {
            kill(-pid, SIGKILL);  // the program and anything it started
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        CloseFd(slave);
        CloseFd(master);
    }

    void Feed(std::string_view bytes) {
        if (bytes.empty()) return;
        output.append(bytes);
        screen.Feed(terminalCharset ? terminalCharset(bytes) : std::string(bytes));
        // Answers to the program's queries (cursor position, device
        // attributes) go back as input, as from a real terminal.
        const std::string answers = screen.TakeAnswers();
        if (!answers.empty() && master >= 0)
            [[maybe_unused]] ssize_t ignored = write(master, answers.data(), answers.size());
    }

    void Take(std::string_view bytes) {
        if (!awaiting_marker) return Feed(bytes);
        held.append(bytes);
        if (auto at = held.find(marker); at != std::string::npos) {
            std::string all = std::move(held);
            held.clear();
            awaiting_marker = false;
            Feed(std::string_view(all).substr(0, at));
            Feed(std::string_view(all).substr(at + marker.size()));
        } else if (held.size() >= marker.size()) {
            std::size_t safe = held.size() - (marker.size() - 1);
            Feed(std::string_view(held).substr(0, safe));
            held.erase(0, safe);
        }
    }

    // Waits up to `wait` for output and feeds it; false when none came.
    bool ReadSome(milliseconds wait) {
        if (master < 0 || !reading) return false;
        if (stopped_reading) {
            usleep(static_cast<useconds_t>(std::min(wait, milliseconds{20}).count() * 1000));
            return false;
        }
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return false;
        char buffer[16384];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            Take(std::string_view(buffer, static_cast<std::size_t>(n)));
            return true;
        }
        // EIO once no slave is left open: the end of the output.
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) reading = false;
        return false;
    }

    // After the program ended: everything it wrote is in the pty before the
    // marker we write now, so reading up to the marker reads all of it.
    void Drain() {
        if (stopped_reading) return;  // ResumeReading drains
        drained = true;
        if (master < 0 || !reading) return;
        marker = "\x1b_pty-terminal-drained-" + std::to_string(pid) + "\x1b\\";
        if (write(slave, marker.data(), marker.size()) == static_cast<ssize_t>(marker.size())) {
            awaiting_marker = true;
            auto deadline = Clock::now() + 10s;
            while (awaiting_marker && reading && Clock::now() < deadline)
                ReadSome(Remaining(deadline));
            awaiting_marker = false;
            Feed(std::exchange(held, {}));
        } else {
            // The output is stopped or full: take what comes.
            auto deadline = Clock::now() + 2s;
            while (Clock::now() < deadline && ReadSome(200ms)) {
            }
        }
    }
};

Session::Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;
Session::~Session() = default;

Session Session::Start(const Options& options) {
    if (options.argv.empty()) throw std::invalid_argument("pty_terminal: empty argv");
    auto impl = std::make_unique<Impl>(options.rows, options.columns, options.quirks);
    impl->terminalCharset = options.terminalCharset;

    impl->master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (impl->master < 0) ThrowErrno("posix_openpt");
    if (grantpt(impl->master) != 0 || unlockpt(impl->master) != 0) ThrowErrno("unlockpt");
    fcntl(impl->master, F_SETFL, fcntl(impl->master, F_GETFL) | O_NONBLOCK);
    std::string slave_name = ptsname(impl->master);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    if (ioctl(impl->master, TIOCSWINSZ, &size) != 0) ThrowErrno("TIOCSWINSZ");

    impl->slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (impl->slave < 0) ThrowErrno("open " + slave_name);
    impl->initial_settings = ModesOf(impl->slave);
    // A separate open for the program, so that flags it sets on its
    // descriptors (O_NONBLOCK) do not change ours.
    int child_slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (child_slave < 0) ThrowErrno("open " + slave_name);

    std::vector<std::string> argv = options.argv;
    std::vector<std::string> env = Environment(options.env);
    std::vector<char*> argv_pointers = Pointers(argv), env_pointers = Pointers(env);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        close(child_slave);
        ThrowErrno("pipe");
    }
    pid_t pid = fork();
    if (pid == 0)
        RunChild(child_slave, report[1], options.cwd.c_str(), argv_pointers.data(),
                 env_pointers.data());
    close(child_slave);
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        ThrowErrno("fork");
    }
    impl->pid = pid;
    int exec_error = 0;
    ssize_t n;
    while ((n = read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (n > 0) {
        int wait_status = 0;
        waitpid(pid, &wait_status, 0);
        impl->status = StatusOf(wait_status);
        throw std::system_error(exec_error, std::generic_category(),
                                "cannot run " + options.argv[0]);
    }
    return Session(std::move(impl));
}

void Session::Send(std::string_view bytes) {
    if (impl_->master < 0) throw std::logic_error("pty_terminal: Send after CloseTerminal");
    auto deadline = Clock::now() + 10s;
    while (!bytes.empty()) {
        ssize_t n = write(impl_->master, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            ThrowErrno("write to pty");
        } else if (Clock::now() >= deadline) {
            throw std::runtime_error("pty_terminal: the program does not take its input");
        } else {
            impl_->ReadSome(20ms);  // the program may be waiting for us to read its echo
        }
    }
}

bool Session::WaitUntil(const std::function<bool(const Session&)>& done,
                        std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (!done(*this)) {
        if (!impl_->reading || impl_->master < 0 || Clock::now() >= deadline) return false;
        impl_->ReadSome(Remaining(deadline));
    }
    return true;
}

bool Session::WaitForText(std::string_view utf8, std::chrono::milliseconds timeout) {
    return WaitUntil(
        [utf8](const Session& s) {
            for (int row = 1; row <= s.Rows(); ++row)
                if (s.RowText(row).find(utf8) != std::string::npos) return true;
            return false;
        },
        timeout);
}

void Session::Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline && impl_->ReadSome(std::min(quiet, Remaining(deadline)))) {
    }
}

std::optional<int> Session::WaitExit(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (!impl_->status) {
        int wait_status = 0;
        if (waitpid(impl_->pid, &wait_status, WNOHANG) == impl_->pid) {
            impl_->status = StatusOf(wait_status);
            break;
        }
        if (Clock::now() >= deadline) return std::nullopt;
        auto slice = std::min(milliseconds{20}, Remaining(deadline));
        if (impl_->master < 0 || !impl_->reading) {
            usleep(static_cast<useconds_t>(slice.count() * 1000));
        } else {
            impl_->ReadSome(slice);
        }
    }
    if (!impl_->drained) impl_->Drain();
    return impl_->status;
}

const Screen& Session::Shown() const { return impl_->screen; }
CellView Session::Cell(int column, int row) const { return impl_->screen.Cell(column, row); }
std::string Session::RowText(int row) const { return impl_->screen.RowText(row); }
std::string Session::ScreenText() const { return impl_->screen.ScreenText(); }
int Session::CursorColumn() const { return impl_->screen.CursorColumn(); }
int Session::CursorRow() const { return impl_->screen.CursorRow(); }
bool Session::CursorVisible() const { return impl_->screen.CursorVisible(); }
int Session::Rows() const { return impl_->screen.Rows(); }
int Session::Columns() const { return impl_->screen.Columns(); }
int Session::BellCount() const { return impl_->screen.BellCount(); }
const std::string& Session::Output() const { return impl_->output; }
pid_t Session::Pid() const { return impl_->pid; }

void Session::Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (impl_->master >= 0 && ioctl(impl_->master, TIOCSWINSZ, &size) != 0)
        ThrowErrno("TIOCSWINSZ");
    impl_->screen.Resize(rows, columns);
}

void Session::CloseTerminal() {
    CloseFd(impl_->slave);  // so that nothing of ours keeps the slave side open
    CloseFd(impl_->master);
    impl_->reading = false;
}

void Session::Signal(int signal_number) {
    if (!impl_->status && kill(impl_->pid, signal_number) != 0) ThrowErrno("kill");
}

void Session::SuspendOutput(bool suspended) {
    if (impl_->slave < 0) throw std::logic_error("pty_terminal: SuspendOutput after CloseTerminal");
    if (tcflow(impl_->slave, suspended ? TCOOFF : TCOON) != 0) ThrowErrno("tcflow");
}

void Session::StopReading() {
    if (impl_->slave < 0) throw std::logic_error("pty_terminal: StopReading after CloseTerminal");
    impl_->stopped_reading = true;
    // Our own descriptor of the slave side is non-blocking: blanks until no more fit.
    // The kernel moves what it holds on to the master's own buffer a little later,
    // which makes room once more: fill until two rounds in a row find none.
    const std::string blanks(4096, ' ');
    std::size_t total = 0;
    for (int emptyRounds = 0; emptyRounds < 2;) {
        std::size_t round = 0;
        for (;;) {
            ssize_t n = write(impl_->slave, blanks.data(), blanks.size());
            if (n > 0) {
                round += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        total += round;
        if (total > (64u << 20)) throw std::runtime_error("pty_terminal: the pty never fills");
        emptyRounds = round == 0 ? emptyRounds + 1 : 0;
        usleep(50'000);
    }
}

void Session::ResumeReading() {
    impl_->stopped_reading = false;
    if (impl_->status && !impl_->drained) impl_->Drain();
}

TerminalModes Session::TerminalSettings() const {
    if (impl_->slave < 0) throw std::logic_error("pty_terminal: TerminalSettings after CloseTerminal");
    return ModesOf(impl_->slave);
}

const TerminalModes& Session::InitialTerminalSettings() const { return impl_->initial_settings; }

}  // namespace pty_terminal

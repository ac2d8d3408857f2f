#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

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

// How many of `bytes` end in whole UTF-8 sequences: a lead byte at the end whose
// continuation bytes have not arrived yet is left out. libvterm decodes each input
// write on its own, so a character split between two reads would become U+FFFD,
// where a real terminal waits for the rest.
std::size_t WholeUtf8Prefix(std::string_view bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(size, 4); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

int StatusOf(int wait_status) {
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return WEXITSTATUS(wait_status);
}

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// libvterm marks the right half of a double-width character this way.
constexpr std::uint32_t kWideContinuation = 0xFFFFFFFF;

std::string CellText(const VTermScreenCell& cell) {
    std::string text;
    for (std::uint32_t c : cell.chars) {
        if (c == 0 || c == kWideContinuation) break;
        AppendUtf8(text, c);
    }
    return text;
}

// Runs the real `stty -g` with `tty` as its standard input.
std::string SttySettings(int tty) {
    if (tty < 0) return {};
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) ThrowErrno("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, tty, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char stty[] = "stty", dash_g[] = "-g";
    char* args[] = {stty, dash_g, nullptr};
    pid_t pid = -1;
    int failed = posix_spawnp(&pid, "stty", &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    if (failed == 0) {
        char buffer[512];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (failed != 0) throw std::system_error(failed, std::generic_category(), "spawn stty");
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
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
    // The palette indexes that tests read back need the 16-color output, whatever
    // terminal the tests themselves were started from.
    apply("COLORTERM");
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

}  // namespace

struct Session::Impl {
    int master = -1;
    // The parent's own open of the slave side (not shared with the program):
    // lets `stty -g` look at the pty after the program ended, and carries the
    // end-of-output marker.
    int slave = -1;
    pid_t pid = -1;
    std::optional<int> status;
    bool drained = false;
    bool reading = true;  // false after end of output or CloseTerminal

    std::string output;
    std::string marker;  // written behind the program's last output once it ended
    std::string held;    // output held back while the marker may be split across reads
    std::string partial; // the start of a UTF-8 character whose rest is still to come
    bool awaiting_marker = false;

    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;
    int rows = 0, columns = 0;
    int bells = 0;
    bool cursor_visible = true;
    std::string initial_settings;

    Impl(int rows_, int columns_) : rows(rows_), columns(columns_) {
        vt = vterm_new(rows, columns);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        state = vterm_obtain_state(vt);
        vterm_screen_set_callbacks(screen, &Callbacks(), this);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
    }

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
        vterm_free(vt);
    }

    static const VTermScreenCallbacks& Callbacks() {
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c{};
            c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
                if (prop == VTERM_PROP_CURSORVISIBLE)
                    static_cast<Impl*>(user)->cursor_visible = value->boolean != 0;
                return 1;
            };
            c.bell = [](void* user) {
                ++static_cast<Impl*>(user)->bells;
                return 1;
            };
            return c;
        }();
        return callbacks;
    }

    VTermScreenCell RawCell(int column, int row) const {
        if (column < 1 || column > columns || row < 1 || row > rows)
            throw std::out_of_range("cell " + std::to_string(column) + "," + std::to_string(row) +
                                    " is off the screen");
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
        return cell;
    }

    std::uint32_t Rgb(VTermColor color) const {
        vterm_screen_convert_color_to_rgb(screen, &color);
        return std::uint32_t{color.rgb.red} << 16 | std::uint32_t{color.rgb.green} << 8 |
               color.rgb.blue;
    }

    void Feed(std::string_view bytes) {
        if (bytes.empty()) return;
        output.append(bytes);
        partial.append(bytes);
        const std::size_t whole = WholeUtf8Prefix(partial);
        vterm_input_write(vt, partial.data(), whole);
        partial.erase(0, whole);
        // Answers to the program's queries (cursor position, device
        // attributes) go back as input, as from a real terminal.
        char answer[256];
        std::size_t n;
        while ((n = vterm_output_read(vt, answer, sizeof answer)) > 0)
            if (master >= 0) [[maybe_unused]] ssize_t ignored = write(master, answer, n);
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
    auto impl = std::make_unique<Impl>(options.rows, options.columns);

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
    impl->initial_settings = SttySettings(impl->slave);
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

CellView Session::Cell(int column, int row) const {
    VTermScreenCell cell = impl_->RawCell(column, row);
    CellView view;
    view.text = CellText(cell);
    view.fg_default = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
    view.bg_default = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
    if (VTERM_COLOR_IS_INDEXED(&cell.fg) && !view.fg_default) view.fg = cell.fg.indexed.idx;
    if (VTERM_COLOR_IS_INDEXED(&cell.bg) && !view.bg_default) view.bg = cell.bg.indexed.idx;
    view.fg_rgb = impl_->Rgb(cell.fg);
    view.bg_rgb = impl_->Rgb(cell.bg);
    view.blink = cell.attrs.blink != 0;
    view.bold = cell.attrs.bold != 0;
    view.reverse = cell.attrs.reverse != 0;
    return view;
}

std::string Session::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= impl_->columns; ++column) {
        VTermScreenCell cell = impl_->RawCell(column, row);
        if (cell.chars[0] == kWideContinuation) continue;
        std::string glyph = CellText(cell);
        text += glyph.empty() ? std::string(" ") : glyph;
    }
    return text;
}

std::string Session::ScreenText() const {
    std::string text;
    for (int row = 1; row <= impl_->rows; ++row) text += RowText(row) + '\n';
    return text;
}

int Session::CursorColumn() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(impl_->state, &pos);
    return pos.col + 1;
}

int Session::CursorRow() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(impl_->state, &pos);
    return pos.row + 1;
}

bool Session::CursorVisible() const { return impl_->cursor_visible; }
int Session::Rows() const { return impl_->rows; }
int Session::Columns() const { return impl_->columns; }
const std::string& Session::Output() const { return impl_->output; }
int Session::BellCount() const { return impl_->bells; }
pid_t Session::Pid() const { return impl_->pid; }

void Session::Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (impl_->master >= 0 && ioctl(impl_->master, TIOCSWINSZ, &size) != 0)
        ThrowErrno("TIOCSWINSZ");
    vterm_set_size(impl_->vt, rows, columns);
    impl_->rows = rows;
    impl_->columns = columns;
}

void Session::CloseTerminal() {
    CloseFd(impl_->slave);  // so that nothing of ours keeps the slave side open
    CloseFd(impl_->master);
    impl_->reading = false;
}

void Session::Signal(int signal_number) {
    if (!impl_->status && kill(impl_->pid, signal_number) != 0) ThrowErrno("kill");
}

std::string Session::TerminalSettings() const { return SttySettings(impl_->slave); }

const std::string& Session::InitialTerminalSettings() const { return impl_->initial_settings; }

}  // namespace pty_terminal

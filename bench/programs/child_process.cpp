/*
 * Forks programs onto pseudo-terminals, collects what they write and turns wait results and /proc
 * files into cost figures. Spawn does the launching for two users: Child, which reads output
 * through ReadSome until it ends and then reaps, and PeakAtExitKb, which steers the program with
 * ptrace. The parent's descriptors are non-blocking, so a poll decides how long a read may wait. A
 * Child's process is reaped once, by Reap or by the destructor, and pid_ is -1 afterwards. The
 * /proc readers need a process that has not been reaped yet.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

extern char** environ;

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Reads errno on entry, so call it straight after the failing call, before cleanup can overwrite
// the value.
[[noreturn]] void ThrowErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Resetting the caller's variable to -1 makes a second call harmless; otherwise it could close an
// unrelated file that had reused the number.
void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Follows the shell's convention: a program ended by SIGSEGV (11) gives 139, and an exit with 3
// gives 3.
int StatusOf(int wait_status) {
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return WEXITSTATUS(wait_status);
}

double Milliseconds(const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; }

// The environment of this process with a terminal type every emulator knows and
// no 24-bit color: every run draws with the same 16-color sequences.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view e = *entry;
        // The inherited entries are dropped, not just followed by a new one: with two TERM
        // entries, the program's lookup might find the old one.
        if (e.starts_with("TERM=") || e.starts_with("COLORTERM=")) continue;
        env.emplace_back(e);
    }
    env.emplace_back("TERM=xterm-256color");
    return env;
}

// The result borrows each string's buffer, so the strings must outlive it unchanged. The closing
// null is how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Returns an empty string if the file cannot be opened, for instance because the process is gone.
// It reads to the end because /proc files do not report a usable size beforehand.
std::string ReadProcFile(const std::string& path) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// Takes whatever a non-blocking descriptor has now.
void DrainInto(int fd, std::string& into) {
    char buffer[16384];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0) into.append(buffer, static_cast<std::size_t>(n));
}

// Plain numbers with no destructor: the caller must close them. The output may be the same
// descriptor as the master and must then be closed only once.
struct Spawned {
    pid_t pid = -1;
    int master = -1;  // kept open for the program's whole run: its terminal
    int output = -1;  // where its standard output arrives: the master or a pipe
    int errors = -1;
};

// Forks and executes the program on a new pty of 80 x 25 (a new session, the pty
// its controlling terminal). With `traced` it stops at its exec for ptrace.
Spawned Spawn(const Launch& launch, bool traced) {
    if (launch.argv.empty()) throw std::invalid_argument("empty argv");
    Spawned s;
    // O_NOCTTY keeps this pty from becoming the bench's own controlling terminal; O_CLOEXEC keeps
    // the master side out of the launched program.
    s.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s.master < 0 || grantpt(s.master) != 0 || unlockpt(s.master) != 0) ThrowErrno("posix_openpt");
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (ioctl(s.master, TIOCSWINSZ, &size) != 0) ThrowErrno("TIOCSWINSZ");
    // Copied because ptsname returns a static buffer, and looked up here because it may not be
    // called between fork and exec.
    const std::string slaveName = ptsname(s.master);

    int input[2] = {-1, -1}, output[2] = {-1, -1}, errors[2] = {-1, -1};
    if (launch.input) {
        if (pipe2(input, O_CLOEXEC) != 0) ThrowErrno("pipe");
        // Small enough for the pipe: the whole input is there before the program starts.
        if (write(input[1], launch.input->data(), launch.input->size()) !=
            static_cast<ssize_t>(launch.input->size()))
            ThrowErrno("write input");
        // With the write end closed, the program meets end of file after the last byte instead of
        // waiting for more.
        CloseFd(input[1]);
    }
    if (launch.outputToPipe && pipe2(output, O_CLOEXEC) != 0) ThrowErrno("pipe");
    if (pipe2(errors, O_CLOEXEC) != 0) ThrowErrno("pipe");

    // Everything that allocates is built before the fork, as the child may not use the heap. The
    // copies also give execve the writable strings its signature wants.
    std::vector<std::string> argv = launch.argv, env = ChildEnvironment();
    std::vector<char*> argvPointers = Pointers(argv), envPointers = Pointers(env);
    const char* cwd = launch.cwd.c_str();

    s.pid = fork();
    if (s.pid < 0) ThrowErrno("fork");
    if (s.pid == 0) {
        // Only async-signal-safe calls from here to the exec.
        setsid();
        // A session leader without a terminal can claim one, so setsid must come before this open
        // and the TIOCSCTTY.
        int slave = open(slaveName.c_str(), O_RDWR);
        ioctl(slave, TIOCSCTTY, 0);
        // dup2 clears close-on-exec on the copies, so descriptors 0 to 2 survive the exec while
        // the original pipe ends close by themselves.
        dup2(input[0] >= 0 ? input[0] : slave, STDIN_FILENO);
        dup2(output[1] >= 0 ? output[1] : slave, STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        if (slave > STDERR_FILENO) close(slave);
        // 126 tells a failed chdir from 127, a failed exec. _exit, unlike exit, does not flush
        // stdio buffers copied from the parent.
        if (cwd[0] != '\0' && chdir(cwd) != 0) _exit(126);
        if (traced) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execve(argvPointers[0], argvPointers.data(), envPointers.data());
        _exit(127);
    }
    // The parent must drop its copies of the child's ends: while it held a write end, the pipe
    // would never report its end.
    CloseFd(input[0]);
    CloseFd(output[1]);
    CloseFd(errors[1]);
    s.output = output[0] >= 0 ? output[0] : s.master;
    s.errors = errors[0];
    for (int fd : {s.master, s.output, s.errors}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return s;
}

}  // namespace

// --- Child ------------------------------------------------------------------------

Child Child::Start(const Launch& launch) {
    Child child;
    // Taken before Spawn, so wall time includes setting up the pty and pipes.
    child.started_ = Clock::now();
    Spawned s = Spawn(launch, false);
    child.pid_ = s.pid;
    child.master_ = s.master;
    child.outputFd_ = s.output;
    child.errorPipe_ = s.errors;
    return child;
}

// The source is left with -1 everywhere, so its destructor neither kills the process nor closes
// descriptors that now belong here.
Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      master_(std::exchange(other.master_, -1)),
      outputFd_(std::exchange(other.outputFd_, -1)),
      errorPipe_(std::exchange(other.errorPipe_, -1)),
      started_(other.started_),
      output_(std::move(other.output_)),
      errors_(std::move(other.errors_)),
      ended_(other.ended_) {}

Child::~Child() {
    // The guard matters: kill with pid -1 would signal every process this user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (outputFd_ != master_) CloseFd(outputFd_);
    CloseFd(master_);
    CloseFd(errorPipe_);
}

double Child::ElapsedMs() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
}

// True only when bytes arrived. False means a timeout, an interruption or the end, so callers
// check ended_ to tell them apart.
bool Child::ReadSome(int timeoutMs) {
    if (ended_) return false;
    pollfd ready{outputFd_, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) return false;
    char buffer[16384];
    ssize_t n = read(outputFd_, buffer, sizeof buffer);
    if (n > 0) {
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    // End of the pipe, or EIO once the program's side of the pty is closed.
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) ended_ = true;
    return false;
}

// Searches everything received so far, so text that came earlier succeeds at once and text split
// over two reads is still found. Waiting in 50 ms slices keeps the deadline checked.
bool Child::WaitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (output_.find(text) == std::string::npos) {
        if (ended_ || Clock::now() >= deadline) return false;
        ReadSome(50);
    }
    return true;
}

void Child::TypeUntilEnd(std::string_view key, std::chrono::milliseconds every) {
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!ended_ && Clock::now() < deadline) {
        // EAGAIN means the terminal's input queue is full: that key is dropped and typing goes on.
        if (write(master_, key.data(), key.size()) < 0 && errno != EAGAIN) return;
        // ReadSome returns early when output arrives, so the inner loop repeats until the interval
        // is over; keys never come faster than asked.
        auto next = Clock::now() + every;
        while (!ended_ && Clock::now() < next) ReadSome(static_cast<int>(every.count()));
    }
}

// The end of output, not the exit, stops the reading; Reap then blocks until the process is really
// gone. Passing -1 makes Reap take the wall time after that wait.
Cost Child::WaitForEnd() {
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!ended_ && Clock::now() < deadline) ReadSome(1000);
    if (!ended_) return Kill();  // it hangs: measured as killed, status 137
    return Reap(-1);
}

Cost Child::Kill() {
    // Read before the signal, so the time spent dying and being reaped is not counted.
    double wall = ElapsedMs();
    kill(pid_, SIGKILL);
    return Reap(wall);
}

Cost Child::Reap(double wallMs) {
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this child, with any children it waited for, rather than a sum
    // over all the bench's children.
    while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    Cost cost;
    cost.wallMs = wallMs >= 0 ? wallMs : ElapsedMs();
    cost.cpuMs = Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
    cost.status = StatusOf(status);
    // Once reaped, the number may be given to another process; -1 stops the destructor from
    // killing that one.
    pid_ = -1;
    // Standard error is read only here, so Errors() stays empty until the program has been reaped.
    DrainInto(errorPipe_, errors_);
    if (outputFd_ != master_) DrainInto(master_, output_);
    DrainInto(outputFd_, output_);
    return cost;
}

// --- Peak memory ------------------------------------------------------------------

long PeakAtExitKb(const Launch& launch) {
    Spawned s = Spawn(launch, true);
    long peak = 0;
    std::string ignored;
    for (;;) {
        int status = 0;
        // WNOHANG lets one loop both watch for stops and empty the output; a blocking wait would
        // leave the output unread.
        pid_t got = waitpid(s.pid, &status, WNOHANG);
        if (got == 0) {
            // Keep its output flowing: a full terminal would stop it.
            pollfd ready{s.output, POLLIN, 0};
            poll(&ready, 1, 10);
            DrainInto(s.output, ignored);
            continue;
        }
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (!WIFSTOPPED(status)) continue;
        int deliver = 0;
        // An event stop carries SIGTRAP (5) with the event number (6 for exit) above it, so the
        // shifted status is 5 + 6 * 256 = 1541. It must be tested first, because WSTOPSIG is
        // SIGTRAP here too.
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            peak = PeakKbOf(s.pid);  // stopped on its way out, memory still mapped
        } else if (WSTOPSIG(status) == SIGTRAP) {
            // The stop at its exec: from here on, stop it again at its exit.
            ptrace(PTRACE_SETOPTIONS, s.pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
        } else {
            deliver = WSTOPSIG(status);  // an ordinary signal, passed on
        }
        // Passing 0 swallows the SIGTRAP of ptrace's own stops, which would otherwise kill the
        // program. After the exit stop this lets it finish, and the next wait ends the loop.
        ptrace(PTRACE_CONT, s.pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
    if (s.output != s.master) CloseFd(s.output);
    CloseFd(s.master);
    CloseFd(s.errors);
    return peak;
}

long PeakKbOf(pid_t pid) {
    std::string status = ReadProcFile("/proc/" + std::to_string(pid) + "/status");
    std::size_t at = status.find("VmHWM:");
    // Skips the 6 characters of the label; strtol passes over the blanks and stops at the unit, so
    // "VmHWM:   1234 kB" gives 1234.
    return at == std::string::npos ? 0 : std::strtol(status.c_str() + at + 6, nullptr, 10);
}

long CpuTicksOf(pid_t pid) {
    std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name, in parentheses, may hold blanks and parentheses: the fields
    // from the 3rd on follow its last ')'. utime and stime are the 14th and 15th.
    std::size_t close = stat.rfind(')');
    long utime = 0, stime = 0;
    // Eleven skipped fields, the 3rd to the 13th, lead to the two wanted. Skipped ones are not
    // counted in sscanf's result, hence 2; anything else returns -1.
    if (close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1, "%*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %ld %ld", &utime,
                    &stime) != 2)
        return -1;
    return utime + stime;
}

long long CpuNanosecondsOf(pid_t pid) {
    std::string schedstat = ReadProcFile("/proc/" + std::to_string(pid) + "/schedstat");
    // The first number in the file is the time on a CPU; strtoll stops at the blank after it. -1
    // means it could not be read.
    return schedstat.empty() ? -1 : std::strtoll(schedstat.c_str(), nullptr, 10);
}

// --- Scratch directory --------------------------------------------------------------

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so afterwards the pattern is the real path.
    if (mkdtemp(pattern.data()) == nullptr) ThrowErrno("mkdtemp");
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// --- Statistics ---------------------------------------------------------------------

Spread SpreadOf(std::vector<double> values) {
    // Without this return, size() - 1 would wrap around for an empty sample.
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    // Picks the nearest actual sample without interpolating. With 20 values, 0.5 * 19 = 9.5 rounds
    // to index 10, 0.1 gives 1.9 and index 2, and 0.9 gives 17.1 and index 17.
    auto at = [&](double fraction) {
        return values[static_cast<std::size_t>(std::lround(fraction * double(values.size() - 1)))];
    };
    return {at(0.5), at(0.1), at(0.9)};
}

}  // namespace bench

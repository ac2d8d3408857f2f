#include "run_piped.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

// Exit code 7 stays 7; death by SIGTERM (15) becomes 143.
int Decoded(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus); }

// The milliseconds left before `deadline`, rounded up; -1 (no limit) without one.
int MillisecondsLeft(const std::optional<Clock::time_point>& deadline) {
    // Rounding down would turn the last 0.4 ms into 0 and end the wait early. A deadline already
    // past gives 0, not a negative number, which poll would take as no limit.
    if (!deadline) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reaps as well as kills, so no zombie stays behind; its -1 is the status that marks a missed
// deadline.
int Killed(pid_t pid) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return -1;
}

}  // namespace

PipedRun RunPiped(const std::vector<std::string>& argv, const PipedRunOptions& options) {
    PipedRun run;
    std::optional<Clock::time_point> deadline;
    if (options.deadline) deadline = Clock::now() + *options.deadline;

    // The pointers borrow the strings in argv, which must outlive the spawn; the null pointer ends
    // the list.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int out[2];
    // An empty argv is caught before pipe2 runs, so no descriptor is left to close. O_CLOEXEC
    // keeps the pipe's own descriptors out of the program, while the copies made by dup2 stay open
    // in it.
    if (args[0] == nullptr || ::pipe2(out, O_CLOEXEC) != 0) {
        run.status = 127;
        run.output = "no program, or no pipe for its output";
        return run;
    }
    // posix_spawn, not fork: a test that starts the program hundreds of times
    // should not pay for copying itself each time.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    // A negative input means none: the program reads end of file at once.
    if (options.input < 0) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, options.input, STDIN_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (options.errorOnPipe) posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, and args[0] is used as a path without a PATH
    // search.
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        run.status = 127;
        run.output = "cannot start " + argv[0] + (options.cwd.empty() ? "" : " in " + options.cwd) + ": " +
                     std::strerror(spawned);
        return run;
    }

    char buffer[4096];
    for (;;) {
        pollfd readable{out[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, MillisecondsLeft(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) {
            ::close(out[0]);
            run.status = Killed(pid);
            return run;
        }
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Zero means that every write end is closed, which is why the parent closed its own above.
        // A child of the program that inherited the pipe keeps this loop going too.
        if (n <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);

    int wstatus = 0;
    if (!deadline) {
        while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        run.status = Decoded(wstatus);
        return run;
    }
    // Its output closed, the program may still linger: it is held to the deadline too.
    for (;;) {
        // Asked before the deadline is checked, so a program that has already ended reports its
        // own status even if time has just run out.
        const pid_t ended = ::waitpid(pid, &wstatus, WNOHANG);
        if (ended == pid) {
            run.status = Decoded(wstatus);
            return run;
        }
        if (ended < 0 && errno != EINTR) return run;
        if (MillisecondsLeft(deadline) == 0) {
            run.status = Killed(pid);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

PipedRun RunIn(const std::filesystem::path& directory, const std::vector<std::string>& argv,
               const std::string& input) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {127, std::string("no pipe for its input: ") + std::strerror(errno)};
    // The input goes in before the program starts, so nobody reads it yet: a
    // blocking write of more than the pipe holds would wait for ever. Only the
    // write end is made non-blocking; the program's standard input stays as it expects.
    const bool written = ::fcntl(ends[1], F_SETFL, O_NONBLOCK) == 0 &&
                         ::write(ends[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
    ::close(ends[1]);
    PipedRun run{127, "its input did not fit in the pipe"};
    if (written) {
        PipedRunOptions options;
        options.cwd = directory.string();
        options.input = ends[0];
        run = RunPiped(argv, options);
    }
    ::close(ends[0]);
    return run;
}

}  // namespace test_support

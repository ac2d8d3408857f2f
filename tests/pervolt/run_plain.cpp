/*
 * Starts a child whose output and error share one pipe, reads that pipe to its end, and only then
 * reaps the child, since a parent that waited first would hang once the child had filled the pipe.
 */
#include "run_plain.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace pervolt_test {

PlainRun RunPlain(const std::vector<std::string>& argv, const std::string& cwd) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec drops both original descriptors in the program, while the copies dup2 makes
    // stay open. A write end left open anywhere would keep the read loop from seeing the end.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull < 0 || ::dup2(devNull, STDIN_FILENO) < 0 || ::dup2(pipeFds[1], STDOUT_FILENO) < 0 ||
            ::dup2(pipeFds[1], STDERR_FILENO) < 0 || ::chdir(cwd.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(args[0], args.data(), environ);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    PlainRun run;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A program killed by signal 9 gives 137. The child's own 126 means its setup failed, 127 that
    // execve did.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return run;
}

}  // namespace pervolt_test

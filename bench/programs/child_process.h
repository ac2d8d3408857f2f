// A program run the way an operator runs it, with its standard input and output on
// a fresh 80 x 25 pseudo-terminal (or on pipes), and what it cost: wall time from
// the fork, CPU time, peak resident memory.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct Launch {
    std::vector<std::string> argv;  // argv[0] is a path (execve, no PATH search)
    std::string cwd;                // empty: inherit
    // Standard input from a pipe holding these bytes, then its end; else the terminal.
    std::optional<std::string> input;
    bool outputToPipe = false;  // standard output to a pipe instead of the terminal
};

struct Cost {
    double wallMs = 0;  // from the fork to the moment measured
    double cpuMs = 0;   // user + system time of the whole process
    int status = -1;    // exit status, or 128 + signal
};

// One running program. Standard error always goes to a pipe of its own, so that
// whatever it reports stays out of the screen. Destruction kills and reaps it.
class Child {
public:
    static Child Start(const Launch& launch);
    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    ~Child();

    // Reads its output until `text` appears in it; false at its end or the timeout.
    bool WaitForOutput(std::string_view text, std::chrono::milliseconds timeout);
    // Milliseconds since the fork.
    double ElapsedMs() const;
    // Types `key` at its terminal every `every` until it ends (at most 30 s), reading
    // its output meanwhile.
    void TypeUntilEnd(std::string_view key, std::chrono::milliseconds every);
    // Reads its output until it ends by itself, and reaps it.
    Cost WaitForEnd();
    // Kills it now (SIGKILL) and reaps it; wallMs is the time of the call.
    Cost Kill();

    pid_t Pid() const { return pid_; }
    const std::string& Output() const { return output_; }
    const std::string& Errors() const { return errors_; }

private:
    Child() = default;
    bool ReadSome(int timeoutMs);
    Cost Reap(double wallMs);

    pid_t pid_ = -1;
    int master_ = -1;    // the pty's master side, open for the whole run
    int outputFd_ = -1;  // where its standard output arrives: the master or a pipe
    int errorPipe_ = -1;
    std::chrono::steady_clock::time_point started_;
    std::string output_, errors_;
    bool ended_ = false;  // the output reached its end
};

// Peak resident memory (VmHWM, kB) of a program that runs to its end by itself.
// The program runs under ptrace and is stopped just before it exits, when its
// memory is still there to read. Not ru_maxrss: that also counts the pages of the
// forked copy of this process from before the exec.
long PeakAtExitKb(const Launch& launch);

// VmHWM (kB) of a running process, 0 if it cannot be read.
long PeakKbOf(pid_t pid);
// utime + stime of a running process, in clock ticks.
long CpuTicksOf(pid_t pid);
// Time it has run on a CPU, in nanoseconds (the scheduler's own count).
long long CpuNanosecondsOf(pid_t pid);

// A fresh directory, removed with its contents afterwards.
class ScratchDirectory {
public:
    ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Median and the 10th and 90th percentiles of a sample.
struct Spread {
    double median = 0, low = 0, high = 0;
};
Spread SpreadOf(std::vector<double> values);

}  // namespace bench

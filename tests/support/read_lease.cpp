/*
 * Holds a read lease on a file and notes when the kernel asks for it back, so that a test can
 * signal a program blocked on opening that file. The SIGIO handler shares file-level variables
 * with the ReadLease object, which is why only one lease may exist at a time.
 */
#include "read_lease.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "process_state.h"

namespace test_support {
namespace {

using namespace std::chrono_literals;

int leasedFd = -1;
bool letGo = false;
volatile sig_atomic_t asked = 0;

// Unlocking here lets the waiting open go on at once; with Hold the lease stays until the object
// is destroyed or the kernel breaks it.
void OnLeaseBreak(int) {
    asked = 1;
    if (letGo) ::fcntl(leasedFd, F_SETLEASE, F_UNLCK);
}

}  // namespace

ReadLease::ReadLease(const std::filesystem::path& file, WhenAsked whenAsked) {
    // The kernel grants a read lease only on a descriptor opened read-only.
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        unavailable_ = "cannot open " + file.string() + ": " + std::strerror(errno);
        return;
    }
    leasedFd = fd_;
    letGo = whenAsked == WhenAsked::LetGo;
    asked = 0;
    struct sigaction action {};
    action.sa_handler = OnLeaseBreak;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // Installed before the lease is taken, since SIGIO's default action would end the test
    // process.
    sigaction(SIGIO, &action, &previous_);
    if (::fcntl(fd_, F_SETLEASE, F_RDLCK) != 0) {
        unavailable_ = std::string("cannot take a lease here: ") + std::strerror(errno);
    }
}

ReadLease::~ReadLease() {
    // Without a descriptor the constructor never replaced the action, so there is none to restore.
    if (fd_ < 0) return;
    // Closed first: no lease, no SIGIO, before SIGIO's own action (the end of the
    // process) is back.
    ::close(fd_);
    sigaction(SIGIO, &previous_, nullptr);
    leasedFd = -1;
}

bool ReadLease::Asked() const { return asked != 0; }

SignalledRun SignalWhileLeaseWaits(const ReadLease& lease, const std::vector<std::string>& argv,
                                   const PipedRunOptions& options, int signal) {
    SignalledRun result;
    // RunPiped returns only when the program has ended, so it needs a thread of its own while this
    // one watches the lease.
    std::thread program([&] { result.run = RunPiped(argv, options); });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!lease.Asked() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    const auto signalledAt = std::chrono::steady_clock::now();
    if (lease.Asked()) {
        // The test's only child is the program RunPiped started.
        if (std::optional<pid_t> pid = ChildOf(::getpid())) result.waited = ::kill(*pid, signal) == 0;
    }
    // result.run may be read only after the join.
    program.join();
    result.ended = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalledAt);
    return result;
}

}  // namespace test_support

// A read lease that the test process holds on a file, as file servers take them: a
// program that opens the file for writing waits until the holder lets go, or until
// the kernel breaks the lease by force (after lease-break-time, 45 s by default).
#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run_piped.h"

namespace test_support {

class ReadLease {
public:
    enum class WhenAsked { LetGo, Hold };

    // One lease at a time: its holder answers the kernel's SIGIO.
    ReadLease(const std::filesystem::path& file, WhenAsked whenAsked);
    ~ReadLease();  // lets go, then gives SIGIO back its action
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;

    // Why no lease could be taken here, if none was.
    const std::optional<std::string>& Unavailable() const { return unavailable_; }
    // Whether the kernel has asked the holder to let go: a program waits for it.
    bool Asked() const;

private:
    int fd_ = -1;
    std::optional<std::string> unavailable_;
    struct sigaction previous_ {};
};

struct SignalledRun {
    bool waited = false;  // the program came to wait for the lease and got the signal
    PipedRun run;
    std::chrono::milliseconds ended{};  // from the signal to the program's end
};

// Runs `argv` as RunPiped does while `lease` is held and, once the program waits
// for it (within 10 s), sends the program `signal`.
SignalledRun SignalWhileLeaseWaits(const ReadLease& lease, const std::vector<std::string>& argv,
                                   const PipedRunOptions& options, int signal);

}  // namespace test_support

// Whether anyone opened a FIFO for writing: a reading end held from before leaves
// the one trace such an open leaves behind, a hang-up once that writer has gone. It
// stands for a device whose open alone acts (a tape that rewinds, a watchdog that
// starts), for the tests that a program looks at a name without opening it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>

namespace test_support {

class FifoWitness {
public:
    // Opens the reading end of the FIFO at `fifo` without waiting for a writer.
    explicit FifoWitness(const std::filesystem::path& fifo)
        : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~FifoWitness() {
        if (fd_ >= 0) ::close(fd_);
    }
    FifoWitness(const FifoWitness&) = delete;
    FifoWitness& operator=(const FifoWitness&) = delete;

    bool Watching() const { return fd_ >= 0; }

    // Whether a writer opened the FIFO since, and has closed it again.
    bool WriterCame() const {
        pollfd poll{fd_, POLLIN, 0};
        return ::poll(&poll, 1, 0) == 1 && (poll.revents & POLLHUP) != 0;
    }

private:
    int fd_;
};

}  // namespace test_support

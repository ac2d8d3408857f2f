// Whether anyone opened a FIFO for writing: a reading end held from before leaves
// the one trace such an open leaves behind, a hang-up once that writer has gone. It
// stands for a device whose open alone acts (a tape that rewinds, a watchdog that
// starts), for the tests that a program looks at a name without opening it. And a
// FIFO's reader that collects what a program writes into it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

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

// Opens the FIFO at `fifo` for reading on a thread of its own, after `delay`, and
// collects everything written into it until its writers have gone.
class FifoReader {
public:
    explicit FifoReader(std::filesystem::path fifo, std::chrono::milliseconds delay = {})
        : fifo_(std::move(fifo)), thread_([this, delay] {
              std::this_thread::sleep_for(delay);
              const int fd = ::open(fifo_.c_str(), O_RDONLY | O_CLOEXEC);
              char chunk[256];
              for (ssize_t n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
                  got_.append(chunk, static_cast<std::size_t>(n));
              }
              if (fd >= 0) ::close(fd);
              done_ = true;
          }) {}
    ~FifoReader() { Finish(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // What was read, once the writer is done: call it after the program has ended.
    std::string Finish() {
        // Should the program never have opened the FIFO, the reader's open waits for
        // a writer: one that comes and goes lets it end. Such an open fails until the
        // reader is there, so it is tried again while the reader may be on its way.
        for (int i = 0; i < 400 && !done_; ++i) {
            if (const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (thread_.joinable()) thread_.join();
        return got_;
    }

private:
    std::filesystem::path fifo_;
    std::string got_;
    std::atomic<bool> done_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace test_support

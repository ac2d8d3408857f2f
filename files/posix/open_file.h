// An open file that closes itself: its descriptor, owned.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace files {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes now, for a close whose failure matters: 0, or the close's errno. An
    // interrupted close has still released the descriptor, so it counts as done.
    int Close() {
        if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) return errno;
        return 0;
    }

private:
    int fd_;
};

// The platform's self-closing open file, by the name code shared with Windows uses.
using OpenFile = FileDescriptor;

}  // namespace files

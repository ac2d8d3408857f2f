#include "existing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pervolt {

ExistingFile::ExistingFile(const std::string& path) {
    do {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
}

ExistingFile::~ExistingFile() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace pervolt

#include "temporary_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>

#include "found_file.h"

namespace installer {
namespace {

constexpr std::size_t kSuffixLength = 6;

std::string RandomSuffix() {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kSuffixLength];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet: the clock and the process id still make a name no other
        // run picks, and O_EXCL keeps a clash harmless.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        auto mix = static_cast<unsigned long long>(now.tv_nsec) ^
                   (static_cast<unsigned long long>(getpid()) << 32);
        for (unsigned char& b : bytes) {
            mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
            b = static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string suffix;
    for (unsigned char b : bytes) suffix += kLetters[b % kLetters.size()];
    return suffix;
}

// The errno values of a kernel or file system that makes no unnamed files.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Tries `attempt` (which returns 0 or an errno) with fresh hidden names until one is
// free.
template <typename Attempt>
int WithFreeName(Attempt attempt) {
    int error = EEXIST;
    for (int tries = 0; tries < 100 && error == EEXIST; ++tries) error = attempt();
    return error;
}

}  // namespace

TemporaryFile::~TemporaryFile() {
    if (!hidden_.empty()) ::unlinkat(directory_, hidden_.c_str(), 0);
}

int TemporaryFile::Create(int directory, std::string_view name, bool unnamed) {
    directory_ = directory;
    // Cut so that the hidden name, dots and suffix included, fits a name's 255 bytes.
    name_ = name.substr(0, NAME_MAX - 2 - kSuffixLength);
    if (unnamed) {
        file_ = FileDescriptor(::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (file_) return 0;
        if (!NoUnnamedFiles(errno)) return errno;
    }
    return WithFreeName([&] {
        std::string hidden = HiddenName();
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
        file_ = FileDescriptor(::openat(directory, hidden.c_str(), flags, 0666));
        if (!file_) return errno;
        hidden_ = std::move(hidden);
        return 0;
    });
}

IoOutcome TemporaryFile::Finish() {
    if (::fsync(file_.Get()) != 0) return FailedWith(errno, IoStep::Flush);
    if (hidden_.empty()) {
        // Without /proc nothing could name it once closed: Name then fails, and the
        // content goes to a named file instead.
        handle_ = FileDescriptor(::open(files::DescriptorPath(file_.Get()).c_str(), O_PATH | O_CLOEXEC));
    }
    if (int error = file_.Close()) return FailedWith(error, IoStep::Close);
    return {};
}

int TemporaryFile::Name() {
    if (!hidden_.empty()) return 0;
    if (!handle_) return ENOENT;
    const std::string self = files::DescriptorPath(handle_.Get());
    return WithFreeName([&] {
        std::string hidden = HiddenName();
        if (::linkat(AT_FDCWD, self.c_str(), directory_, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
        hidden_ = std::move(hidden);
        return 0;
    });
}

int TemporaryFile::PutInPlaceOf(const std::string& name) {
    if (::renameat(directory_, hidden_.c_str(), directory_, name.c_str()) != 0) return errno;
    hidden_.clear();
    return 0;
}

std::string TemporaryFile::HiddenName() const { return "." + name_ + "." + RandomSuffix(); }

}  // namespace installer

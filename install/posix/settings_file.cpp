// Writing "TALVN.CFG" so that a failure part-way (a full disk, a write error, a
// crash, a power loss) never costs the previous settings:
//
// 1. The existing file must take writes. It is opened for writing without being
//    cut or created (and without blocking, should it be a FIFO), so a read-only
//    file or a directory of that name is refused with the open's error and stays
//    as it was, even where the directory would let us replace it.
// 2. The new content goes to a fresh file beside the one it replaces (in the
//    link target's directory when "TALVN.CFG" is a symbolic link), is flushed to
//    stable storage and renamed over the old file; then the directory is flushed.
//    The new file gets the old one's mode and, where we may, its owner.
// 3. Where the directory takes no new file but the file itself takes writes, the
//    file is cut and written in place instead. A FIFO or device of that name is
//    always written in place: it is never replaced by a plain file.
//
// From the fresh file's creation until it is renamed or removed, the signals that
// end the program are held back, so it never leaves a stray file behind.
#include "settings_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <string>
#include <utility>

#include "file_descriptor.h"
#include "io_failure.h"

namespace installer {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows

// Blocks SIGINT, SIGTERM, SIGHUP and SIGQUIT for its lifetime. The console's
// handlers only note a signal, and the console acts on it at its next operation.
class TerminationSignalsHeld {
public:
    TerminationSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
        sigprocmask(SIG_BLOCK, &held, &saved_);
    }
    ~TerminationSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

private:
    sigset_t saved_;
};

std::string RandomSuffix() {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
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

// The new content's file until it is renamed into place; removed on every other
// way out of its scope.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // A new file ".<name>.XXXXXX" in `directoryPart` ("" or ending in '/'), with the
    // mode a new file gets (0666 less the umask). Returns 0 or the open's errno.
    int Create(const std::string& directoryPart, std::string_view name) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = directoryPart + "." + std::string(name) + "." + RandomSuffix();
            const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC;
            FileDescriptor file(::open(path.c_str(), flags, 0666));
            if (file) {
                file_ = std::move(file);
                path_ = std::move(path);
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    int Fd() const { return file_.Get(); }
    const std::string& Path() const { return path_; }
    int Close() { return file_.Close(); }
    void Renamed() { path_.clear(); }

private:
    FileDescriptor file_;
    std::string path_;
};

std::string DirectoryPart(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows `path` through symbolic links to the file they name, which need not
// exist (a dangling link's target is created).
IoOutcome FollowLinks(std::string& path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            return errno == ENOENT ? IoOutcome{} : FailedWith(errno, IoStep::FollowLink);
        }
        if (!S_ISLNK(status.st_mode)) return {};
        char target[PATH_MAX];
        ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length < 0) return FailedWith(errno, IoStep::FollowLink);
        if (length == 0 || length == static_cast<ssize_t>(sizeof target)) {
            return FailedWith(ENAMETOOLONG, IoStep::FollowLink);
        }
        std::string link(target, static_cast<std::size_t>(length));
        path = link.front() == '/' ? link : DirectoryPart(path) + link;
    }
    return FailedWith(ELOOP, IoStep::FollowLink);
}

// 0, or the errno of the write that failed; a write that takes nothing counts as
// a full disk.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

IoOutcome WriteLines(int fd, const InstallSettings& settings) {
    for (std::size_t i = 0; i < kSettingsOrder.size(); ++i) {
        std::string line = settings.*kSettingsOrder[i] + "\r\n";
        if (int error = WriteAll(fd, line)) {
            return FailedWith(error, IoStep::Write, static_cast<std::uint16_t>(i + 1));
        }
    }
    return {};
}

// The settings file cut to length 0 (or created) and written where it stands.
IoOutcome WriteInPlace(const InstallSettings& settings, FileDescriptor file) {
    if (!file) {
        file = FileDescriptor(::open(std::string(kSettingsFileName).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666));
        if (!file) return FailedWith(errno, IoStep::Open);
    } else {
        struct stat status {};
        if (::fstat(file.Get(), &status) != 0) return FailedWith(errno, IoStep::Open);
        // A FIFO or a device has no length to cut.
        if (S_ISREG(status.st_mode) && ::ftruncate(file.Get(), 0) != 0) {
            return FailedWith(errno, IoStep::Open);
        }
        int flags = ::fcntl(file.Get(), F_GETFL);
        if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
            return FailedWith(errno, IoStep::Open);
        }
    }
    if (IoOutcome written = WriteLines(file.Get(), settings); written.code != 0) return written;
    // EINVAL: a FIFO or device that keeps nothing to flush.
    if (::fsync(file.Get()) != 0 && errno != EINVAL) return FailedWith(errno, IoStep::Flush);
    if (int error = file.Close()) return FailedWith(error, IoStep::Close);
    return {};
}

// The new content in a fresh file beside `target`, renamed over it. `old` is the
// file being replaced, if there is one.
IoOutcome ReplaceThroughTemporary(const InstallSettings& settings, const std::string& target,
                                  const struct stat* old) {
    TerminationSignalsHeld held;  // declared first: released after the file is gone or in place
    TemporaryFile temporary;
    std::string name = target.substr(DirectoryPart(target).size());
    if (int error = temporary.Create(DirectoryPart(target), name)) {
        return FailedWith(error, IoStep::CreateTemporary);
    }
    if (old != nullptr) {
        // Only root may give a file away (EPERM): anyone else's new file stays theirs.
        if (::fchown(temporary.Fd(), old->st_uid, old->st_gid) != 0 && errno != EPERM) {
            return FailedWith(errno, IoStep::CopyMode);
        }
        if (::fchmod(temporary.Fd(), old->st_mode & 07777) != 0) {
            return FailedWith(errno, IoStep::CopyMode);
        }
    }
    if (IoOutcome written = WriteLines(temporary.Fd(), settings); written.code != 0) return written;
    if (::fsync(temporary.Fd()) != 0) return FailedWith(errno, IoStep::Flush);
    if (int error = temporary.Close()) return FailedWith(error, IoStep::Close);
    if (::rename(temporary.Path().c_str(), target.c_str()) != 0) return FailedWith(errno, IoStep::Rename);
    temporary.Renamed();
    return {};
}

// Makes the rename itself last. A directory we may not open for reading cannot be
// flushed; the new file is in place all the same.
IoOutcome SyncDirectory(const std::string& directoryPart) {
    std::string directory = directoryPart.empty() ? "." : directoryPart;
    FileDescriptor handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle) return {};
    // EINVAL: a file system that keeps no directory to flush.
    if (::fsync(handle.Get()) != 0 && errno != EINVAL) return FailedWith(errno, IoStep::DirectorySync);
    return {};
}

IoOutcome ReplaceSettingsFile(const InstallSettings& settings) {
    const std::string name(kSettingsFileName);
    FileDescriptor existing(::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!existing && errno != ENOENT) return FailedWith(errno, IoStep::Open);
    struct stat old {};
    if (existing && ::fstat(existing.Get(), &old) != 0) return FailedWith(errno, IoStep::Open);
    if (existing && !S_ISREG(old.st_mode)) return WriteInPlace(settings, std::move(existing));

    std::string target = name;
    if (IoOutcome followed = FollowLinks(target); followed.code != 0) return followed;
    IoOutcome replaced = ReplaceThroughTemporary(settings, target, existing ? &old : nullptr);
    if (replaced.step == IoStep::CreateTemporary && replaced.code == kAccessDenied) {
        // The directory takes no new file; the file itself may still take writes.
        // Only a refused creation falls back: any later failure keeps the old file whole.
        return WriteInPlace(settings, std::move(existing));
    }
    if (replaced.code != 0) return replaced;
    return SyncDirectory(DirectoryPart(target));
}

}  // namespace

void WriteSettingsFile(const InstallSettings& settings) { StopOnIoFailure(ReplaceSettingsFile(settings)); }

}  // namespace installer

// Writing "TALVN.CFG" so that a failure part-way (a full disk, a write error, a
// crash, a power loss) never costs the previous settings, and so that the file keeps
// what others rely on:
//
// 1. The existing file must take writes. It is opened for writing without being
//    cut or created, first without blocking (a FIFO of that name must not hang the
//    run); a regular file under a lease is then opened again, waiting for the lease
//    to break. A file with no write bit for anyone is read-only whoever runs the
//    program, root included, who would pass the bits. A refused file, or a
//    directory of that name, stays as it was even where the directory would let us
//    replace it.
// 2. The new content goes to a file of its own beside the one it replaces (in the
//    link target's directory when "TALVN.CFG" is a symbolic link): an unnamed file
//    where the file system makes one, named only once its content is whole and
//    flushed, else a hidden named one. It gets the old file's owner, group, mode and
//    extended attributes (its POSIX ACL among them), and is renamed over the old
//    file; then the directory is flushed.
// 3. Where the new file could not stand in for the old one, the old file is written
//    in place: the directory takes no new file, the old owner or group cannot be
//    given away, an extended attribute cannot be copied, or the file has more names
//    (hard links) that must all see the new content. A FIFO or device of that name
//    is always written in place. In place, the whole content goes over the file's
//    start in one write and the file is then cut to its length, so that wherever
//    the run is stopped the file begins with six whole lines, the old or the new.
//
// From the new file's creation until it is renamed or removed, the signals that end
// the program (and the one a file size limit sends) are held back, so it never
// leaves a stray file behind.
#include "settings_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/posix/signals_held.h"
#include "console/posix/wait_until_writable.h"
#include "open_file.h"
#include "io_failure.h"
#include "settings_content.h"

namespace installer {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows
constexpr std::size_t kSuffixLength = 6;

// Holds, for its lifetime, every signal the console answers: the signals that end
// the program (SIGTERM ... SIGUSR1, SIGALRM and the rest), job control, a resize.
// The console's handlers only note a signal, and the console acts on it at its next
// operation; held, none interrupts a file step either. SIGXFSZ needs no holding: the
// console ignores it, so a write past the file size limit fails with EFBIG, and the
// new file is removed.
using TerminationSignalsHeld = console::SignalsHeld;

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

// The new content's file until it is renamed into place. Unnamed where the file
// system allows: nothing of it shows in the directory before its content is whole,
// and a run that dies before then leaves nothing behind. Its hidden name is removed
// on every way out of its scope but the rename.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // A new file in `directoryPart` ("" or ending in '/') for the file `name`, with
    // the mode a new file gets (0666 less the umask): unnamed when `unnamed` and the
    // file system makes such files, else ".<name>.XXXXXX". Returns 0 or the open's errno.
    int Create(const std::string& directoryPart, std::string_view name, bool unnamed) {
        directoryPart_ = directoryPart;
        // Cut so that the hidden name, dots and suffix included, fits a name's 255 bytes.
        name_ = name.substr(0, NAME_MAX - 2 - kSuffixLength);
        if (unnamed) {
            const std::string directory = directoryPart.empty() ? "." : directoryPart;
            file_ = FileDescriptor(::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
            if (file_) return 0;
            if (!NoUnnamedFiles(errno)) return errno;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = HiddenPath();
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

    // Gives an unnamed file its hidden name, the step before the rename; a named
    // file has one already. Returns 0 or the link's errno.
    int Name() {
        if (!path_.empty()) return 0;
        // Through /proc for any user; without /proc, the descriptor itself, which
        // the kernel allows only to the privileged.
        const std::string self = "/proc/self/fd/" + std::to_string(file_.Get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = HiddenPath();
            int error = 0;
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                error = errno;
                if (error != EEXIST) {
                    error = ::linkat(file_.Get(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
                }
            }
            if (error == 0) {
                path_ = std::move(path);
                return 0;
            }
            if (error != EEXIST) return error;
        }
        return EEXIST;
    }

    int Fd() const { return file_.Get(); }
    const std::string& Path() const { return path_; }
    int Close() { return file_.Close(); }
    void Renamed() { path_.clear(); }

private:
    std::string HiddenPath() const { return directoryPart_ + "." + name_ + "." + RandomSuffix(); }

    FileDescriptor file_;
    std::string directoryPart_;
    std::string name_;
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

// Writes `content` whole: from offset 0 where `atStart` (a regular file), else as a
// stream (a FIFO or device, opened non-blocking). A write that takes nothing counts
// as a full disk. On a failure the outcome names the line the writing stopped in.
IoOutcome WriteContent(int fd, std::string_view content, bool atStart) {
    std::size_t done = 0;
    while (done < content.size()) {
        const char* from = content.data() + done;
        const std::size_t count = content.size() - done;
        ssize_t written = atStart ? ::pwrite(fd, from, count, static_cast<off_t>(done)) : ::write(fd, from, count);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && !atStart && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A FIFO or device may take its bytes slowly or never.
            console::WaitUntilWritable(fd);
            continue;
        }
        if (written <= 0) {
            return FailedWith(written < 0 ? errno : ENOSPC, IoStep::Write, LineAtOffset(content, done));
        }
        done += static_cast<std::size_t>(written);
    }
    return {};
}

// "TALVN.CFG" opened for writing without cutting or creating it, into `file`.
// Returns 0 or the open's errno. The first open does not block, so a FIFO nobody
// reads is refused at once; only a regular file's open then waits, for a lease
// another program holds on it to break. That wait may last as long as the kernel
// gives the lease's holder (45 s by default): a termination or Ctrl-Break that
// interrupts it ends the program there, before anything is written.
int OpenExisting(const std::string& name, FileDescriptor& file) {
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
    file = FileDescriptor(::open(name.c_str(), flags | O_NONBLOCK));
    if (file) return 0;
    if (errno != EWOULDBLOCK) return errno;
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return EWOULDBLOCK;
    for (;;) {
        file = FileDescriptor(::open(name.c_str(), flags));
        if (file) return 0;
        if (errno != EINTR) return errno;
        console::EndIfSignalled();
    }
}

// The settings file written where it stands (or created): the whole content over its
// start in one write, then cut to the content's length, then flushed.
IoOutcome WriteInPlace(std::string_view content, FileDescriptor file) {
    if (!file) {
        file = FileDescriptor(::open(std::string(kSettingsFileName).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666));
        if (!file) return FailedWith(errno, IoStep::Open);
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) return FailedWith(errno, IoStep::Open);
    // A FIFO or a device has no start to write over and no length to cut. It is
    // written without blocking, so that its writes wait where signals are heard.
    const bool regular = S_ISREG(status.st_mode);
    int flags = ::fcntl(file.Get(), F_GETFL);
    flags = regular ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
    if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags) != 0) return FailedWith(errno, IoStep::Open);
    if (IoOutcome written = WriteContent(file.Get(), content, regular); written.code != 0) return written;
    if (regular && ::ftruncate(file.Get(), static_cast<off_t>(content.size())) != 0) {
        return FailedWith(errno, IoStep::Write, LineAtOffset(content, content.size()));
    }
    // EINVAL: a FIFO or device that keeps nothing to flush.
    if (::fsync(file.Get()) != 0 && errno != EINVAL) return FailedWith(errno, IoStep::Flush);
    if (int error = file.Close()) return FailedWith(error, IoStep::Close);
    return {};
}

// The names of `fd`'s extended attributes (none where the file system keeps none),
// or nothing when they cannot be read.
std::optional<std::vector<std::string>> AttributeNames(int fd) {
    std::vector<char> list;
    for (;;) {
        ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? std::optional(std::vector<std::string>{}) : std::nullopt;
        list.resize(static_cast<std::size_t>(size));
        size = ::flistxattr(fd, list.data(), list.size());
        if (size >= 0) {
            list.resize(static_cast<std::size_t>(size));
            break;
        }
        if (errno != ERANGE) return std::nullopt;  // ERANGE: the list grew meanwhile
    }
    std::vector<std::string> names;
    for (auto at = list.begin(); at != list.end();) {
        auto end = std::find(at, list.end(), '\0');
        names.emplace_back(at, end);
        at = end == list.end() ? end : end + 1;
    }
    return names;
}

std::optional<std::string> AttributeValue(int fd, const std::string& name) {
    for (;;) {
        ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return std::nullopt;
        std::string value(static_cast<std::size_t>(size), '\0');
        size = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (size >= 0) return value.substr(0, static_cast<std::size_t>(size));
        if (errno != ERANGE) return std::nullopt;
    }
}

// Gives `to` exactly the extended attributes of `from`, the access ACL among them:
// those `to` got from its directory but `from` lacks are removed. False where one
// cannot be read, set or removed.
bool CopyExtendedAttributes(int from, int to) {
    std::optional<std::vector<std::string>> names = AttributeNames(from);
    std::optional<std::vector<std::string>> ours = AttributeNames(to);
    if (!names || !ours) return false;
    for (const std::string& name : *ours) {
        if (std::find(names->begin(), names->end(), name) == names->end() &&
            ::fremovexattr(to, name.c_str()) != 0) {
            return false;
        }
    }
    for (const std::string& name : *names) {
        std::optional<std::string> value = AttributeValue(from, name);
        if (!value) return false;
        // An attribute the new file has already (a security label, an inherited
        // ACL) is left alone: setting it may need more rights than the run has.
        if (AttributeValue(to, name) == value) continue;
        if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) return false;
    }
    return true;
}

// How a replacement through a new file ended.
enum class Fallback {
    None,            // done, or failed as the outcome says
    InPlace,         // the new file could not stand in for the old one: write the old in place
    NamedTemporary,  // an unnamed file could not be given a name: start again with a named one
};

struct Replacement {
    IoOutcome outcome;
    Fallback fallback = Fallback::None;
};

// Gives the new file the old one's owner, group, mode and extended attributes.
// Returns false where it cannot be given all of them.
bool LikeTheOldFile(int fd, int oldFd, const struct stat& old, IoOutcome& failure) {
    // Only root may give a file away, anyone else only to a group they are in (EPERM).
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM) failure = FailedWith(errno, IoStep::CopyMode);
        return false;
    }
    // After the owner: changing it clears the set-user-ID and set-group-ID bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        failure = FailedWith(errno, IoStep::CopyMode);
        return false;
    }
    return CopyExtendedAttributes(oldFd, fd);
}

// The new content in a new file beside `target`, renamed over it. `oldFd` is the
// file being replaced, if there is one, and `old` its status.
Replacement ReplaceThroughTemporary(std::string_view content, const std::string& target, int oldFd,
                                    const struct stat& old, bool unnamed) {
    TerminationSignalsHeld held;  // declared first: released after the file is gone or in place
    TemporaryFile temporary;
    std::string name = target.substr(DirectoryPart(target).size());
    if (int error = temporary.Create(DirectoryPart(target), name, unnamed)) {
        IoOutcome failed = FailedWith(error, IoStep::CreateTemporary);
        // The directory takes no new file; the file itself may still take writes.
        // Only a refused creation falls back: any later failure keeps the old file whole.
        return {failed, failed.code == kAccessDenied ? Fallback::InPlace : Fallback::None};
    }
    if (oldFd >= 0) {
        IoOutcome failure;
        if (!LikeTheOldFile(temporary.Fd(), oldFd, old, failure)) {
            return {failure, failure.code == 0 ? Fallback::InPlace : Fallback::None};
        }
    }
    if (IoOutcome written = WriteContent(temporary.Fd(), content, true); written.code != 0) return {written};
    if (::fsync(temporary.Fd()) != 0) return {FailedWith(errno, IoStep::Flush)};
    if (int error = temporary.Name()) return {FailedWith(error, IoStep::CreateTemporary), Fallback::NamedTemporary};
    if (int error = temporary.Close()) return {FailedWith(error, IoStep::Close)};
    if (::rename(temporary.Path().c_str(), target.c_str()) != 0) return {FailedWith(errno, IoStep::Rename)};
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
    const std::string content = SettingsFileContent(settings);
    const std::string name(kSettingsFileName);
    FileDescriptor existing;
    if (int error = OpenExisting(name, existing); error != 0 && error != ENOENT) {
        return FailedWith(error, IoStep::Open);
    }
    struct stat old {};
    if (existing) {
        if (::fstat(existing.Get(), &old) != 0) return FailedWith(errno, IoStep::Open);
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return FailedWith(EACCES, IoStep::Open);
        if (!S_ISREG(old.st_mode) || old.st_nlink > 1) return WriteInPlace(content, std::move(existing));
    }

    std::string target = name;
    if (IoOutcome followed = FollowLinks(target); followed.code != 0) return followed;
    Replacement replaced = ReplaceThroughTemporary(content, target, existing.Get(), old, true);
    if (replaced.fallback == Fallback::NamedTemporary) {
        replaced = ReplaceThroughTemporary(content, target, existing.Get(), old, false);
    }
    if (replaced.fallback == Fallback::InPlace) return WriteInPlace(content, std::move(existing));
    if (replaced.outcome.code != 0) return replaced.outcome;
    return SyncDirectory(DirectoryPart(target));
}

}  // namespace

void WriteSettingsFile(const InstallSettings& settings) { StopOnIoFailure(ReplaceSettingsFile(settings)); }

}  // namespace installer

// Writing "TALVN.CFG" so that a failure part-way (a full disk, a write error, a
// crash, a power loss) never costs the previous settings, so that the file keeps
// what others rely on, and so that a run as root lends no one its power:
//
// 1. The name is looked up once, its links followed by the safe steps only
//    (path_walk.h), and what it leads to is opened for writing through its
//    own descriptor, never cut or created, and never blocking (a FIFO of that
//    name must not hang the run where no key or signal is heard); a regular file
//    under a lease is opened once the lease has broken, a FIFO once a reader has
//    it open, tried again meanwhile. A file with no write bit for anyone
//    is read-only whoever runs the program, root included, who would pass the
//    bits. A refused file, a directory of that name or a block device stays as it
//    was, even where the directory would let us replace it.
// 2. The new content goes to a file of its own in the directory of the file it
//    replaces (temporary_file.h), made like the old one (old_file_likeness.h), and
//    is renamed over the old file there, through the same directory descriptor,
//    once the name is seen to hold the file found still; then the directory is
//    flushed.
// 3. Where the new file could not stand in for the old one, the old file is written
//    in place (in_place_write.h): the directory takes no new file, the old owner or
//    group cannot be given away, an extended attribute cannot be copied, or the
//    file has more names (hard links) that must all see the new content. A FIFO or
//    character device of that name is always written in place.
//
// From the new file's creation until it is renamed or removed, the signals that end
// the program (and the one a file size limit sends) are held back, so it never
// leaves a stray file behind.
#include "settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <string>
#include <utility>

#include "content_write.h"
#include "console/file_wait.h"
#include "file_status.h"
#include "in_place_write.h"
#include "io_failure.h"
#include "old_file_likeness.h"
#include "open_file.h"
#include "path_walk.h"
#include "retry_while_held.h"
#include "settings_content.h"
#include "temporary_file.h"

namespace installer {
namespace {

using files::FileDescriptor;
using files::FoundFile;

// Holds, for its lifetime, every signal the console answers: those it ends the
// program on (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time signals and
// the like), job control, a resize. The console's handlers only note a signal, and
// the console acts on it at its next operation; held, none interrupts a file step
// either. SIGXFSZ is not among them and is not held: the console ignores it, so a
// write past the file size limit fails with EFBIG, and the new file is removed.
using TerminationSignalsHeld = console::SignalsHeld;

// Where the name no longer holds the file found: someone else changed it, and what
// they put there is left alone.
IoOutcome ReplacedMeanwhile(IoStep step) {
    return RefusedWith(kHardwareFailure, step, "replaced by another program meanwhile, and left as it is");
}

// A file with no write bit for anyone, refused whoever runs the program
// (files::HasAWriteBit), with what to do.
IoOutcome RefusedAsReadOnly() {
    IoOutcome refused = FailedWith(EACCES, IoStep::Open);
    refused.cause = "read-only, no write bit set for anyone: give it one (chmod u+w) to let it be replaced";
    return refused;
}

// The directory `directory` as a path, for a cause line; "" where it has none.
std::string DirectoryPath(int directory) {
    char path[PATH_MAX];
    const ssize_t length = ::readlink(files::DescriptorPath(directory).c_str(), path, sizeof path);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof path)) return "";
    return std::string(path, static_cast<std::size_t>(length));
}

// A directory removed while the installer ran in it (the current one, most often)
// takes no file: said so before anything is tried in it.
IoOutcome DirectoryRemoved(const FoundFile& found) {
    struct stat status {};
    if (::fstat(found.directory.Get(), &status) != 0 || status.st_nlink != 0) return {};
    IoOutcome removed = FailedWith(ENOENT, IoStep::Open);
    removed.cause = "the directory it is in was removed; change to the board's directory again and run it there";
    return removed;
}

// The file found, opened for writing into `file`. The open does not block: a
// regular file's open is tried again while a lease another program holds on it
// breaks, a FIFO's until a reader opens it (retry_while_held.h), as for a reader
// that takes the lines slowly: a Ctrl-C or a termination ends the wait, nothing
// written.
IoOutcome OpenForWriting(const FoundFile& found, FileDescriptor& file) {
    // Writing a block device's first bytes would overwrite what the disk starts
    // with (its partition table, a boot sector).
    if (S_ISBLK(found.status.st_mode)) {
        return RefusedWith(kAccessDenied, IoStep::Open, "a block device, which is never written");
    }
    if (S_ISREG(found.status.st_mode) && !files::HasAWriteBit(found.status)) return RefusedAsReadOnly();
    const auto open = [&] { return files::OpenFound(found, O_WRONLY | O_NOCTTY | O_NONBLOCK, file); };
    int error = open();
    if (error == EWOULDBLOCK && S_ISREG(found.status.st_mode)) error = files::RetryWhileHeld(open, EWOULDBLOCK);
    if (error == ENXIO && S_ISFIFO(found.status.st_mode)) error = files::RetryWhileHeld(open, ENXIO);
    if (error == ESTALE) return ReplacedMeanwhile(IoStep::Open);
    if (error != 0) return FailedWith(error, IoStep::Open);
    return {};
}

// A file of the name where there was none, written where it stands. Refused, the
// cause names the directory that takes no new file.
IoOutcome CreateInPlace(std::string_view content, const FoundFile& found) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    FileDescriptor file(::openat(found.directory.Get(), found.name.c_str(), flags, 0666));
    if (!file) {
        IoOutcome failed = FailedWith(errno, IoStep::Open);
        const std::string directory = DirectoryPath(found.directory.Get());
        if ((failed.error == EACCES || failed.error == EPERM) && !directory.empty()) {
            failed.cause = "not there, and the directory " + Printable(directory) + " lets this user make no new file in it";
        }
        return failed;
    }
    return WriteInPlace(content, std::move(file));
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

// The new content in a new file beside the file found, renamed over it. `oldFd` is
// that file opened, if there is one, and `old` its status.
Replacement ReplaceThroughTemporary(std::string_view content, const FoundFile& found, int oldFd,
                                    const struct stat& old, bool unnamed) {
    TerminationSignalsHeld held;  // declared first: released after the file is gone or in place
    TemporaryFile temporary;
    if (int error = temporary.Create(found.directory.Get(), found.name, unnamed)) {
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
    if (IoOutcome finished = temporary.Finish(); finished.code != 0) return {finished};
    if (!files::StillThere(found)) return {ReplacedMeanwhile(IoStep::Rename)};
    // From here to the rename the new file has a name: two calls.
    if (int error = temporary.Name()) return {FailedWith(error, IoStep::CreateTemporary), Fallback::NamedTemporary};
    if (int error = temporary.PutInPlaceOf(found.name)) return {FailedWith(error, IoStep::Rename)};
    return {};
}

// Makes the rename itself last. A directory we may not open for reading cannot be
// flushed; the new file is in place all the same.
IoOutcome SyncDirectory(const FoundFile& found) {
    FileDescriptor handle(::openat(found.directory.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle) return {};
    // EINVAL: a file system that keeps no directory to flush.
    if (::fsync(handle.Get()) != 0 && errno != EINVAL) return FailedWith(errno, IoStep::DirectorySync);
    return {};
}

// The walk to the file "TALVN.CFG" leads to, as the installer reports it: a failure
// or refusal on the way is a FollowLink step once a link was followed.
IoOutcome FindSettingsFile(FoundFile& found) {
    const files::Walk walk = files::FindFile(kSettingsFileName, found);
    if (walk.error == 0) return {};
    const IoStep step = walk.followedLink ? IoStep::FollowLink : IoStep::Open;
    if (walk.unsafe == files::Unsafe::Transition) {
        return RefusedWith(kAccessDenied, step,
                           Printable(files::UnsafeWay(walk) +
                                     "; run as root, the installer follows such a way only to what that user owns"));
    }
    if (walk.unsafe != files::Unsafe::No) return RefusedWith(kAccessDenied, step, files::UnsafeCause(walk));
    return FailedWith(walk.error, step);
}

IoOutcome ReplaceSettingsFile(const InstallSettings& settings) {
    const std::string content = SettingsFileContent(settings);
    FoundFile found;
    if (IoOutcome outcome = FindSettingsFile(found); outcome.code != 0) return outcome;
    if (IoOutcome removed = DirectoryRemoved(found); removed.code != 0) return removed;
    FileDescriptor existing;
    struct stat old {};
    if (found.file) {
        if (IoOutcome opened = OpenForWriting(found, existing); opened.code != 0) return opened;
        if (::fstat(existing.Get(), &old) != 0) return FailedWith(errno, IoStep::Open);
        if (!files::HasAWriteBit(old)) return RefusedAsReadOnly();
        if (!S_ISREG(old.st_mode) || old.st_nlink > 1) return WriteInPlace(content, std::move(existing));
    }

    Replacement replaced = ReplaceThroughTemporary(content, found, existing.Get(), old, true);
    if (replaced.fallback == Fallback::NamedTemporary) {
        replaced = ReplaceThroughTemporary(content, found, existing.Get(), old, false);
    }
    if (replaced.fallback == Fallback::InPlace) {
        return existing ? WriteInPlace(content, std::move(existing)) : CreateInPlace(content, found);
    }
    if (replaced.outcome.code != 0) return replaced.outcome;
    return SyncDirectory(found);
}

}  // namespace

void WriteSettingsFile(const InstallSettings& settings) { StopOnIoFailure(ReplaceSettingsFile(settings)); }

}  // namespace installer

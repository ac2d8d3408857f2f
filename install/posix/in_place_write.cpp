#include "in_place_write.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "content_write.h"
#include "retry_while_held.h"
#include "settings_content.h"

namespace installer {
namespace {

// Waits until no other installer holds the file, then holds it until it is closed;
// a holder that keeps it past kLockPatience ends the run with code 33, nothing
// written. A file system that keeps no locks (ENOLCK), or a kernel without this
// kind (EINVAL), is written unlocked: no other installer can hold the lock there
// either.
IoOutcome LockWholeFile(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;  // from offset 0, length 0: to the end, however long
    // Held by another: EAGAIN, or EACCES on some systems.
    const int error = files::RetryWhileHeldFor(
        [&] { return ::fcntl(fd, F_OFD_SETLK, &whole) == 0 ? 0 : errno == EACCES ? EAGAIN : errno; }, EAGAIN,
        files::kLockPatience);
    if (error == 0 || error == ENOLCK || error == EINVAL) return {};
    if (error == EAGAIN) return RefusedWith(kLocked, IoStep::Open, std::string(kLockedCause));
    return FailedWith(error, IoStep::Open);
}

// Fails, before anything is written, where `content` would not fit. A failure is
// reported as the write of the line it would have stopped in.
IoOutcome MakeRoom(int fd, std::string_view content) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && content.size() > limit.rlim_cur) {
        return FailedWith(EFBIG, IoStep::Write, LineAtOffset(content, static_cast<std::size_t>(limit.rlim_cur)));
    }
    // Kept the size, the reservation changes none of the file's bytes. A file system
    // that cannot reserve (EOPNOTSUPP) is written without.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content.size())) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        return FailedWith(errno, IoStep::Write, 1);
    }
    return {};
}

}  // namespace

IoOutcome WriteInPlace(std::string_view content, FileDescriptor file) {
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) return FailedWith(errno, IoStep::Open);
    // A FIFO or a device is written without blocking, so that its writes wait where
    // signals are heard.
    const bool regular = S_ISREG(status.st_mode);
    int flags = ::fcntl(file.Get(), F_GETFL);
    flags = regular ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
    if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags) != 0) return FailedWith(errno, IoStep::Open);
    if (regular) {
        if (IoOutcome locked = LockWholeFile(file.Get()); locked.code != 0) return locked;
        if (IoOutcome room = MakeRoom(file.Get(), content); room.code != 0) return room;
    }
    if (IoOutcome written = WriteContent(file.Get(), content, regular); written.code != 0) return written;
    if (regular && ::ftruncate(file.Get(), static_cast<off_t>(content.size())) != 0) {
        return FailedWith(errno, IoStep::Write, LineAtOffset(content, content.size()));
    }
    // EINVAL: a FIFO or device that keeps nothing to flush.
    if (::fsync(file.Get()) != 0 && errno != EINVAL) return FailedWith(errno, IoStep::Flush);
    if (int error = file.Close()) return FailedWith(error, IoStep::Close);
    return {};
}

}  // namespace installer

#include "link_resolution.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <utility>
#include <vector>

namespace installer {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows

// Inode numbers repeat across file systems, so the device must match as well.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The rule of safe steps (see the header), step by step along the way.
class SafeSteps {
public:
    explicit SafeSteps(bool root) : root_(root) {}

    // Not only a test: the first link not owned by root sets chooser_, so call it once for each
    // link, in order. With owners 0, 1000, 0 the first passes and leaves chooser_ empty, the
    // second sets it to 1000, and the third is refused. Without root chooser_ stays empty, which
    // makes the other checks pass too.
    bool MayFollow(const struct stat& link) {
        if (!root_) return true;
        if (!chooser_) {
            if (link.st_uid != 0) chooser_ = link.st_uid;
            return true;
        }
        return link.st_uid == *chooser_;
    }
    bool MayEnter(const struct stat& directory) const {
        return !chooser_ || directory.st_uid == 0 || directory.st_uid == *chooser_;
    }
    bool MayReach(const struct stat& file) const { return !chooser_ || file.st_uid == *chooser_; }
    bool MayMakeIn(const struct stat& directory) const { return !chooser_ || directory.st_uid == *chooser_; }

    // In plain words: whose link leads where, and the rule. `step` is the name the
    // way was to take next, `owner` the owner of what stands there, or of the
    // directory that would hold it where `made` (a file not there yet).
    IoOutcome Refusal(const std::string& step, uid_t owner, bool made = false) const {
        return RefusedWith(kAccessDenied, IoStep::FollowLink,
                           "user " + std::to_string(chooser_.value_or(0)) + "'s link leads to " +
                               (made ? "a new file " + Printable(step) + " in a directory" : Printable(step)) +
                               " of user " + std::to_string(owner) +
                               "; run as root, the installer follows a user's links only to what that user owns");
    }

private:
    bool root_;
    std::optional<uid_t> chooser_;  // the owner of the first link an ordinary user owns
};

// The steps of a link's target in the order they are taken. A target that ends in
// '/' names a directory, so its last step is ".".
std::vector<std::string> Steps(std::string_view target) {
    // Empty pieces are dropped: "/a//b/" gives "a", "b", ".". The target must not be empty, which
    // LinkTarget ensures by returning ENOENT for one.
    std::vector<std::string> steps;
    for (std::size_t at = 0; at <= target.size();) {
        std::size_t end = target.find('/', at);
        if (end == std::string_view::npos) end = target.size();
        if (end > at) steps.emplace_back(target.substr(at, end - at));
        at = end + 1;
    }
    if (target.back() == '/') steps.emplace_back(".");
    return steps;
}

// The target of the link opened as `link`. Returns 0 or the errno.
int LinkTarget(int link, std::string& target) {
    char bytes[PATH_MAX];
    const ssize_t length = ::readlinkat(link, "", bytes, sizeof bytes);
    if (length < 0) return errno;
    // readlinkat cuts a long target without an error, so a full buffer may hold only part of it.
    if (length == static_cast<ssize_t>(sizeof bytes)) return ENAMETOOLONG;
    if (length == 0) return ENOENT;
    target.assign(bytes, static_cast<std::size_t>(length));
    return 0;
}

FileDescriptor OpenStep(int directory, const char* name) {
    return FileDescriptor(::openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

IoOutcome FindFile(std::string_view name, FoundFile& found) {
    SafeSteps safe(::geteuid() == 0);
    IoStep step = IoStep::Open;
    FileDescriptor directory = OpenStep(AT_FDCWD, ".");
    struct stat directoryStatus {};
    if (!directory || ::fstat(directory.Get(), &directoryStatus) != 0) return FailedWith(errno, step);
    // The steps still to take, the next one last.
    std::vector<std::string> pending{std::string(name)};
    for (int hops = 0;;) {
        const std::string next = std::move(pending.back());
        pending.pop_back();
        const bool last = pending.empty();
        FileDescriptor entry = OpenStep(directory.Get(), next.c_str());
        if (!entry) {
            if (errno != ENOENT || !last) return FailedWith(errno, step);
            if (!safe.MayMakeIn(directoryStatus)) return safe.Refusal(next, directoryStatus.st_uid, true);
            found = {std::move(directory), next, FileDescriptor(), {}};
            return {};
        }
        struct stat status {};
        if (::fstat(entry.Get(), &status) != 0) return FailedWith(errno, step);
        if (S_ISLNK(status.st_mode)) {
            step = IoStep::FollowLink;
            if (++hops > kMaxLinkHops) return FailedWith(ELOOP, step);
            if (!safe.MayFollow(status)) return safe.Refusal(next, status.st_uid);
            std::string target;
            if (int error = LinkTarget(entry.Get(), target)) return FailedWith(error, step);
            if (target.front() == '/') {
                directory = OpenStep(AT_FDCWD, "/");
                if (!directory || ::fstat(directory.Get(), &directoryStatus) != 0) return FailedWith(errno, step);
                if (!safe.MayEnter(directoryStatus)) return safe.Refusal("/", directoryStatus.st_uid);
            }
            const std::vector<std::string> steps = Steps(target);
            pending.insert(pending.end(), steps.rbegin(), steps.rend());
            continue;
        }
        if (last) {
            if (!safe.MayReach(status)) return safe.Refusal(next, status.st_uid);
            found = {std::move(directory), next, std::move(entry), status};
            return {};
        }
        if (!S_ISDIR(status.st_mode)) return FailedWith(ENOTDIR, step);
        if (!safe.MayEnter(status)) return safe.Refusal(next, status.st_uid);
        directory = std::move(entry);
        directoryStatus = status;
    }
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int OpenFound(const FoundFile& found, int flags, FileDescriptor& file) {
    file = FileDescriptor(::open(DescriptorPath(found.file.Get()).c_str(), flags | O_CLOEXEC));
    if (file) return 0;
    // With /proc there, a descriptor's own entry is never missing.
    if (errno != ENOENT) return errno;
    // The name is looked up again here, so the opened file counts only if it is the one found
    // before; otherwise it is closed and ESTALE returned.
    file = FileDescriptor(::openat(found.directory.Get(), found.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    if (!file) return errno;
    struct stat now {};
    if (::fstat(file.Get(), &now) != 0) return errno;
    if (SameFile(now, found.status)) return 0;
    file = FileDescriptor();
    return ESTALE;
}

bool StillThere(const FoundFile& found) {
    struct stat now {};
    if (::fstatat(found.directory.Get(), found.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        // Nothing there now matches only if nothing was there before; a file that has since
        // appeared fails the test below, as `found.file` is empty.
        return errno == ENOENT && !found.file;
    }
    return found.file && SameFile(now, found.status);
}

}  // namespace installer

#include "path_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <utility>
#include <vector>

#include "file_status.h"

namespace files {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows

// The rule of safe steps (see the header), step by step along the way.
class SafeSteps {
public:
    // `start`: the directory the walk starts in, the operator's choice, which the way
    // may enter again as one of root's.
    SafeSteps(bool root, const struct stat& start) : root_(root), start_(start) {}

    // An entry of `directory`'s as the rule counts it: a root-owned link with more
    // names than one is the directory owner's, who alone could have linked it there.
    uid_t OwnerOf(const struct stat& entry, const struct stat& directory) const {
        if (root_ && S_ISLNK(entry.st_mode) && entry.st_uid == 0 && entry.st_nlink > 1) return directory.st_uid;
        return entry.st_uid;
    }
    bool MayFollow(uid_t link) { return Chosen(link, true); }
    bool MayEnter(const struct stat& directory) {
        return directory.st_uid == 0 || SameFile(directory, start_) || Chosen(directory.st_uid, false);
    }
    bool MayReach(const struct stat& file) const { return !chooser_ || file.st_uid == *chooser_; }
    bool MayMakeIn(const struct stat& directory) const { return !chooser_ || directory.st_uid == *chooser_; }

    // A file of more names than one in a directory an ordinary user owns, which that
    // user could not write: the name could be theirs, linked to a file of root's.
    bool MayTakeShared(const struct stat& file, const struct stat& directory) const {
        if (!root_ || directory.st_uid == 0 || S_ISDIR(file.st_mode) || file.st_nlink <= 1) return true;
        return (file.st_uid == directory.st_uid && (file.st_mode & S_IWUSR)) || (file.st_mode & S_IWOTH);
    }

    Walk Refusal(Unsafe why, uid_t user) const { return {EACCES, followed_, why, user, byLink_}; }
    // A step the chooser may not take: `step`, of `owner` (where `newFile`, the
    // owner of the directory the file would be made in).
    Walk Refusal(const std::string& step, uid_t owner, bool newFile = false) const {
        Walk refused = Refusal(Unsafe::Transition, chooser_.value_or(0));
        refused.step = step;
        refused.stepOwner = owner;
        refused.newFile = newFile;
        return refused;
    }
    Walk Failed(int error) const { return {error, followed_}; }
    void Followed() { followed_ = true; }

private:
    // The first ordinary user met chooses the way; after that only they may.
    bool Chosen(uid_t owner, bool link) {
        if (!root_) return true;
        if (!chooser_) {
            if (owner != 0) {
                chooser_ = owner;
                byLink_ = link;
            }
            return true;
        }
        return owner == *chooser_;
    }

    bool root_;
    struct stat start_;
    std::optional<uid_t> chooser_;  // the owner of the first link or directory an ordinary user owns
    bool byLink_ = false;
    bool followed_ = false;
};

// The steps of a path in the order they are taken. A path that ends in '/' names a
// directory, so its last step is ".".
std::vector<std::string> Steps(std::string_view path) {
    std::vector<std::string> steps;
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        if (end > at) steps.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    if (!path.empty() && path.back() == '/') steps.emplace_back(".");
    return steps;
}

// The target of the link opened as `link`. Returns 0 or the errno.
int LinkTarget(int link, std::string& target) {
    char bytes[PATH_MAX];
    const ssize_t length = ::readlinkat(link, "", bytes, sizeof bytes);
    if (length < 0) return errno;
    if (length == static_cast<ssize_t>(sizeof bytes)) return ENAMETOOLONG;
    if (length == 0) return ENOENT;
    target.assign(bytes, static_cast<std::size_t>(length));
    return 0;
}

// Whether the walk follows root's rules. Asked once: neither program changes who
// it runs as.
bool RunAsRoot() {
    static const bool root = ::geteuid() == 0;
    return root;
}

FileDescriptor OpenStep(int directory, const char* name) {
    return FileDescriptor(::openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

Walk FindFile(std::string_view path, FoundFile& found, FoundFile* given) {
    if (path.empty()) return {ENOENT};
    const bool absolute = path.front() == '/';
    FileDescriptor directory = OpenStep(AT_FDCWD, absolute ? "/" : ".");
    struct stat directoryStatus {};
    if (!directory || ::fstat(directory.Get(), &directoryStatus) != 0) return {errno};
    // A relative way starts in the current directory, just looked at.
    struct stat start = directoryStatus;
    if (absolute && ::stat(".", &start) != 0) return {errno};
    SafeSteps safe(RunAsRoot(), start);
    // The steps still to take, the next one last.
    std::vector<std::string> pending = Steps(path);
    std::reverse(pending.begin(), pending.end());
    if (pending.empty()) pending.emplace_back(".");  // "/" alone
    for (int hops = 0;;) {
        const std::string next = std::move(pending.back());
        pending.pop_back();
        const bool last = pending.empty();
        // "." keeps to the directory the way is in: it is no step into another.
        if (next == "." && !last) continue;
        FileDescriptor entry = OpenStep(directory.Get(), next.c_str());
        const int missing = entry ? 0 : errno;
        struct stat status {};
        if (entry && ::fstat(entry.Get(), &status) != 0) return safe.Failed(errno);
        if (last && given != nullptr && entry && S_ISLNK(status.st_mode)) {
            // The path's own last step, a link: kept once, before it leads on.
            *given = {FileDescriptor(::fcntl(directory.Get(), F_DUPFD_CLOEXEC, 0)), next,
                      FileDescriptor(::fcntl(entry.Get(), F_DUPFD_CLOEXEC, 0)), status};
            if (!given->directory || !given->file) return safe.Failed(errno);
            given = nullptr;
        }
        if (!entry) {
            if (missing != ENOENT || !last) return safe.Failed(missing);
            if (!safe.MayMakeIn(directoryStatus)) return safe.Refusal(next, directoryStatus.st_uid, true);
            found = {std::move(directory), next, FileDescriptor(), {}};
            return safe.Failed(0);
        }
        if (S_ISLNK(status.st_mode)) {
            safe.Followed();
            if (++hops > kMaxLinkHops) return safe.Failed(ELOOP);
            const uid_t linkOwner = safe.OwnerOf(status, directoryStatus);
            if (!safe.MayFollow(linkOwner)) return safe.Refusal(next, linkOwner);
            std::string target;
            if (int error = LinkTarget(entry.Get(), target)) return safe.Failed(error);
            if (target.front() == '/') {
                directory = OpenStep(AT_FDCWD, "/");
                if (!directory || ::fstat(directory.Get(), &directoryStatus) != 0) return safe.Failed(errno);
                if (!safe.MayEnter(directoryStatus)) return safe.Refusal("/", directoryStatus.st_uid);
            }
            const std::vector<std::string> steps = Steps(target);
            pending.insert(pending.end(), steps.rbegin(), steps.rend());
            continue;
        }
        if (last) {
            if (!safe.MayReach(status)) return safe.Refusal(next, status.st_uid);
            if (!safe.MayTakeShared(status, directoryStatus)) return safe.Refusal(Unsafe::SharedFile, directoryStatus.st_uid);
            found = {std::move(directory), next, std::move(entry), status};
            return safe.Failed(0);
        }
        if (!S_ISDIR(status.st_mode)) return safe.Failed(ENOTDIR);
        if (!safe.MayEnter(status)) return safe.Refusal(next, status.st_uid);
        directory = std::move(entry);
        directoryStatus = status;
    }
}

std::string UnsafeCause(const Walk& walk) {
    const std::string user = "user " + std::to_string(walk.user);
    if (walk.unsafe == Unsafe::SharedFile) {
        return "hard-linked into a directory of " + user + ", who could not write it";
    }
    return "unsafe path transitions from a " + std::string(walk.byLink ? "link" : "directory") + " of " + user;
}

std::string UnsafeWay(const Walk& walk) {
    const std::string& step = walk.step;
    const std::string user = "user " + std::to_string(walk.user);
    return (walk.byLink ? user + "'s link" : "the way through " + user + "'s directory") + " leads to " +
           (walk.newFile ? "a new file " + step + " in a directory" : step) + " of user " +
           std::to_string(walk.stepOwner);
}

}  // namespace files

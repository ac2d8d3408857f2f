#include "old_file_likeness.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace installer {
namespace {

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

}  // namespace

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

}  // namespace installer

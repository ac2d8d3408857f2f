/*
 * Builds small trees in a temporary directory and describes a tree as a map from relative path to
 * text, so a test can compare two states with one equality. Each entry records kind, inode and
 * permission bits, and a regular file's content too, so a file that was replaced or rewritten
 * differs even under the same name. Failed system calls end in Fail, which throws.
 */
#include "file_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace test_support {
namespace {

// Reads errno, so it has to be called right after the call that failed.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

void ListInto(const std::string& root, const std::string& relative, Listing& out) {
    std::string dir = relative.empty() ? root : root + "/" + relative;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) Fail("opendir", dir);
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string rel = relative.empty() ? name : relative + "/" + name;
        std::string path = root + "/" + rel;
        struct stat st{};
        // lstat describes a link itself. Links are listed as "other" and never followed, so the
        // walk cannot leave the tree or loop.
        if (::lstat(path.c_str(), &st) != 0) Fail("lstat", path);
        std::string entry = "inode " + std::to_string(st.st_ino) + " mode " +
                            std::to_string(st.st_mode & 07777);
        if (S_ISDIR(st.st_mode)) {
            out[rel] = "directory, " + entry;
            ListInto(root, rel, out);
        } else if (S_ISREG(st.st_mode)) {
            out[rel] = "file, " + entry + ", content \"" + ReadFile(path) + "\"";
        } else {
            out[rel] = "other, " + entry;
        }
    }
    ::closedir(d);
}

}  // namespace

FileTree::FileTree(const std::string& parent) : directory_(parent), root_(directory_.Path().string()) {}

void FileTree::File(std::string_view relative, std::string_view content) const {
    std::string path = Path(relative);
    std::ofstream out(path, std::ios::binary);
    out << content;
    // Flushing brings out write errors before the stream closes, and also fails if the file could
    // not be opened.
    if (!out.flush()) Fail("write", path);
}

void FileTree::Directory(std::string_view relative) const {
    std::string path = Path(relative);
    if (::mkdir(path.c_str(), 0755) != 0) Fail("mkdir", path);
}

void FileTree::Mode(std::string_view relative, mode_t mode) const {
    std::string path = Path(relative);
    // Unlike the mode given to mkdir, this one is not reduced by the umask.
    if (::chmod(path.c_str(), mode) != 0) Fail("chmod", path);
}

void FileTree::Own(uid_t uid, gid_t gid) const {
    if (::chown(root_.c_str(), uid, gid) != 0) Fail("chown", root_);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
        // Links change owner themselves; chown would change their targets, which may lie outside
        // the tree.
        if (::lchown(entry.path().c_str(), uid, gid) != 0) Fail("chown", entry.path().string());
    }
}

Listing List(const std::string& root) {
    Listing out;
    ListInto(root, "", out);
    return out;
}

Listing Renamed(Listing before, const std::string& from, const std::string& to) {
    // Moving the node keeps its text, so the expected entry has the old inode, mode and content
    // under the new name. Only this one key changes, not those of entries below a directory.
    auto node = before.extract(from);
    if (node.empty()) throw std::logic_error("no entry " + from + " to rename");
    node.key() = to;
    if (!before.insert(std::move(node)).inserted) throw std::logic_error(to + " already listed");
    return before;
}

}  // namespace test_support

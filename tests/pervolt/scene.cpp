#include "scene.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace pervolt_test {
namespace {

using test_support::List;

constexpr uid_t kOrdinaryUser = 65534;
constexpr const char* kSetpriv = "/usr/bin/setpriv";

bool MachineHasOrdinaryUserRoute() { return ::geteuid() != 0 || ::access(kSetpriv, X_OK) == 0; }

// Gives 0 for a path that cannot be examined, which the constructor reads as "missing".
dev_t DeviceOf(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// A small tmpfs of our own at `path`, where the machine lets us mount one.
bool MountTmpfs(const std::string& path) {
    return ::mkdir(path.c_str(), 0755) == 0 && ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=1m") == 0;
}

}  // namespace

Scene::Scene(const Outcome& outcome) : outcome_(outcome) {
    tree_.Directory("board");
    tree_.Directory("other");
    if (outcome.otherFileSystem) {
        const dev_t here = DeviceOf(tree_.Root());
        if (DeviceOf("/dev/shm") != 0 && DeviceOf("/dev/shm") != here && ::access("/dev/shm", W_OK) == 0) {
            away_ = std::make_unique<FileTree>("/dev/shm");
        } else if (MountTmpfs(tree_.Path("mnt"))) {
            // Set only when we mounted the tmpfs ourselves; the destructor unmounts whatever is
            // named here.
            mountPoint_ = tree_.Path("mnt");
            away_ = std::make_unique<FileTree>(mountPoint_);
        } else {
            skip = "no second file system: /dev/shm is missing or on this one, and tmpfs cannot be mounted here";
            return;
        }
        away_->File("NEWS.ANS", "far away");
        std::filesystem::create_directory_symlink(away_->Root(), tree_.Path("away"));
    }
    if (outcome.setup) outcome.setup(tree_);
    if (outcome.asOrdinaryUser) {
        if (!MachineHasOrdinaryUserRoute()) {
            skip = "running as root without setpriv: no way to run the program as an ordinary user";
            return;
        }
        if (::geteuid() == 0) {
            struct stat parent{};
            const std::string up = std::filesystem::path(tree_.Root()).parent_path().string();
            // Owning the tree is not enough: without search permission for others on its parent,
            // as with mode 0700, the ordinary user could not reach it.
            if (::stat(up.c_str(), &parent) != 0 || (parent.st_mode & S_IXOTH) == 0) {
                skip = "the temporary directory " + up + " cannot be entered by an ordinary user";
                return;
            }
            tree_.Own(kOrdinaryUser, kOrdinaryUser);
        }
    }
    // Taken after setup and the change of owner, so that only the program's own changes can show
    // up as differences.
    before_ = List(tree_.Root());
    if (!outcome.renamedFrom.empty()) movedContent_ = test_support::ReadFile(tree_.Path(outcome.renamedFrom));
    if (away_) awayBefore_ = List(away_->Root());
}

Scene::~Scene() {
    // The second tree lies on the mount, so it has to be removed before the unmount. Left to
    // member destruction, it would go only after this body had finished.
    away_.reset();
    if (!mountPoint_.empty()) ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

std::vector<std::string> Scene::Command(const std::string& program) const {
    std::vector<std::string> command;
    if (outcome_.asOrdinaryUser && ::geteuid() == 0) {
        command = {kSetpriv, "--reuid=" + std::to_string(kOrdinaryUser), "--regid=" + std::to_string(kOrdinaryUser),
                   "--clear-groups"};
    }
    if (!outcome_.dosNames.empty()) command.insert(command.end(), {"/usr/bin/env", "ORVANE_DOS_NAMES=" + outcome_.dosNames});
    command.push_back(program);
    command.insert(command.end(), outcome_.arguments.begin(), outcome_.arguments.end());
    return command;
}

void Scene::ExpectFilesAfterRun() const {
    EXPECT_EQ(List(tree_.Root()), FilesAfter(outcome_, Platform::Posix, before_));
    // The news file opens as the file argument 1 named, a link's target included.
    if (!outcome_.renamedFrom.empty()) {
        const std::string& news = outcome_.renamedTo.empty() ? NewsFileName(Platform::Posix) : outcome_.renamedTo;
        EXPECT_EQ(test_support::ReadFile(tree_.Path("board/" + news)), movedContent_);
    }
    if (away_) {
        EXPECT_EQ(List(away_->Root()), awayBefore_);
    }
}

}  // namespace pervolt_test

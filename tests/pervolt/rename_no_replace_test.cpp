// Both ways of renaming without replacing, on the real file system: the one the
// converter uses, and the one it falls back on where the file system lacks it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "file_tree.h"
#include "posix/rename_at.h"

namespace {

using test_support::FileTree;
using test_support::List;
using test_support::Listing;

using RenameFunction = int (*)(const std::string&, const std::string&);

// Paths from the current directory, as the converter's names are.
int NoReplaceFlag(const std::string& from, const std::string& to) {
    return pervolt::RenameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
}
int Linking(const std::string& from, const std::string& to) {
    return pervolt::RenameByLinkingAt(AT_FDCWD, from, AT_FDCWD, to);
}

// The parameter is a plain function pointer, so each test body runs unchanged against both ways,
// and both have to agree on the result: 0 on success, otherwise the errno value itself as the
// return value.
class RenameWithoutReplacing : public ::testing::TestWithParam<RenameFunction> {};

TEST_P(RenameWithoutReplacing, MovesToAFreeName) {
    FileTree tree;
    tree.Directory("here");
    tree.File("there.ans", "news");
    const Listing before = List(tree.Root());

    EXPECT_EQ(GetParam()(tree.Path("there.ans"), tree.Path("here/NEWS")), 0);
    // A listing entry holds inode, mode and content, so equality shows that the same file moved. A
    // copy would have another inode, and a link whose old name stayed behind would list
    // "there.ans" as well.
    EXPECT_EQ(List(tree.Root()), test_support::Renamed(before, "there.ans", "here/NEWS"));
}

TEST_P(RenameWithoutReplacing, LeavesATakenNameAndTheFileAlone) {
    FileTree tree;
    tree.File("a.ans", "new");
    tree.File("NEWS", "old");
    const Listing before = List(tree.Root());

    EXPECT_EQ(GetParam()(tree.Path("a.ans"), tree.Path("NEWS")), EEXIST);
    EXPECT_EQ(List(tree.Root()), before);
}

TEST_P(RenameWithoutReplacing, RefusesAnotherFileSystem) {
    FileTree here;
    struct stat hereStat{}, shmStat{};
    // The stat calls come before the st_dev comparison because the numbers mean nothing unless
    // both succeeded. Equal devices, as when the temporary directory is on the same tmpfs, could
    // not produce EXDEV.
    if (::stat("/dev/shm", &shmStat) != 0 || ::access("/dev/shm", W_OK) != 0 ||
        ::stat(here.Root().c_str(), &hereStat) != 0 || hereStat.st_dev == shmStat.st_dev) {
        GTEST_SKIP() << "no /dev/shm on a file system other than that of " << here.Root();
    }
    FileTree away("/dev/shm");
    away.File("a.ans", "far");
    const Listing beforeHere = List(here.Root());
    const Listing beforeAway = List(away.Root());

    EXPECT_EQ(GetParam()(away.Path("a.ans"), here.Path("NEWS")), EXDEV);
    EXPECT_EQ(List(here.Root()), beforeHere);
    EXPECT_EQ(List(away.Root()), beforeAway);
}

// The name generator goes by position: index 0 is NoReplaceFlag, so the order of the values and
// the names must change together.
INSTANTIATE_TEST_SUITE_P(Ways, RenameWithoutReplacing,
                         ::testing::Values(&NoReplaceFlag, &Linking),
                         [](const auto& info) { return info.index == 0 ? "NoReplaceFlag" : "Linking"; });

}  // namespace

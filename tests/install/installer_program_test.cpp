// The real install program with its answers piped in: as a script runs it, as an
// ordinary user where file permissions matter, as root in a directory the board's
// user owns, and on a disk that is full.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file_tree.h"
#include "installer_disk_script.h"
#include "installer_runs.h"
#include "run_piped.h"
#include "shell_command.h"
#include "temporary_directory.h"
#include "users_board.h"

namespace {

namespace fs = std::filesystem;
using installer_runs::kExampleAnswers;
using installer_runs::kExampleFile;
using test_support::CommandResult;
using test_support::ListDirectory;
using test_support::ReadFile;
using test_support::RunCommand;
using test_support::ShellQuoted;
using test_support::TemporaryDirectory;
using test_support::WriteFile;

const std::string kProgram = INSTALL_PROGRAM;
// Longer than the new content (45 bytes): a file written where it stands must be
// cut to the new length, not merely written over.
const std::string kOldFile =
    "0;1;35\r\n0;1;35\r\n0;1;35\r\n0;1;35\r\n0;1;35\r\nAn old CR Prompt, longer than the new one\r\n";

std::string In(const fs::path& directory, const std::string& command) {
    return "cd " + ShellQuoted(directory.string()) + " && " + command;
}

TEST(InstallProgram, PipedAnswersWriteTheFileAsPlainText) {
    const struct {
        std::string answers;
        int status;
        std::string shown;  // somewhere in the output
        std::optional<std::string> file;
    } cases[] = {
        {std::string(kExampleAnswers), 0, "Installation Complete...", kExampleFile},
        {"1\ne\nB\n7\n0;1;31\n", 100,
         "Runtime error 100 at 0010:0006.\r\nstandard input: the answers ended before the sixth\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        TemporaryDirectory directory;
        WriteFile(directory.Path() / "answers.txt", c.answers);

        // Arguments are ignored.
        const std::string command = ShellQuoted(kProgram) + " extra --arguments < answers.txt";
        CommandResult run = RunCommand(In(directory.Path(), command));

        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
        if (c.file) {
            EXPECT_EQ(ReadFile(directory.Path() / "TALVN.CFG"), *c.file);
            EXPECT_EQ(ListDirectory(directory.Path()),
                      (std::vector<std::string>{"TALVN.CFG", "answers.txt"}));
        } else {
            EXPECT_EQ(ListDirectory(directory.Path()), std::vector<std::string>{"answers.txt"});
        }
    }
}

// Root passes every permission check, so these runs drop to the nobody user. The
// program is copied where that user may run it, beside the answers; the settings
// file's directory is prepared by each case.
class AsOrdinaryUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as an ordinary user";
        if (::access("/usr/bin/setpriv", X_OK) != 0) {
            GTEST_SKIP() << "needs setpriv to run as an ordinary user";
        }
        fs::permissions(root_.Path(), fs::perms(0755));
        fs::copy_file(kProgram, root_.Path() / "install");
        fs::permissions(root_.Path() / "install", fs::perms(0755));
        WriteFile(root_.Path() / "answers.txt", kExampleAnswers);
        fs::permissions(root_.Path() / "answers.txt", fs::perms(0644));
        fs::create_directory(Work());
    }

    fs::path Work() const { return root_.Path() / "work"; }

    CommandResult RunInstall() const {
        return RunCommand(
            In(Work(), "setpriv --reuid=65534 --regid=65534 --clear-groups ../install < ../answers.txt"));
    }

private:
    TemporaryDirectory root_;
};

TEST_F(AsOrdinaryUser, PermissionsDecideAndARefusedFileStaysAsItWas) {
    const struct {
        std::string what;
        std::function<void(const fs::path&)> prepare;
        int status;
        std::string shown;
        std::optional<std::string> file;
    } cases[] = {
        {"a read-only file in a directory the user may change",
         [](const fs::path& work) {
             fs::permissions(work, fs::perms(0777));
             WriteFile(work / "TALVN.CFG", kOldFile);
             fs::permissions(work / "TALVN.CFG", fs::perms(0444));
         },
         5,
         "Runtime error 005 at 0001:0000.\r\nTALVN.CFG: read-only, no write bit set for anyone: give it one (chmod u+w) "
         "to let it be replaced\r\n",
         kOldFile},
        {"the user's file in a directory the user may not change",
         [](const fs::path& work) {
             fs::permissions(work, fs::perms(0755));
             WriteFile(work / "TALVN.CFG", kOldFile);
             ASSERT_EQ(::chown((work / "TALVN.CFG").c_str(), 65534, 65534), 0);
         },
         0, "Installation Complete...", kExampleFile},
        {"no file in a directory the user may not change",
         [](const fs::path& work) { fs::permissions(work, fs::perms(0755)); }, 5,
         "Runtime error 005 at 0001:0000.\r\nTALVN.CFG: not there, and the directory " + Work().string() +
             " lets this user make no new file in it\r\n",
         std::nullopt},
    };
    for (const auto& c : cases) {
        fs::remove_all(Work());
        fs::create_directory(Work());
        c.prepare(Work());

        CommandResult run = RunInstall();

        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << c.what << "\n" << run.output;
        if (c.status != 0) {
            EXPECT_EQ(run.output.find("Installation Complete"), std::string::npos) << c.what;
        }
        if (c.file) {
            EXPECT_EQ(ReadFile(Work() / "TALVN.CFG"), *c.file) << c.what;
            EXPECT_EQ(ListDirectory(Work()), std::vector<std::string>{"TALVN.CFG"}) << c.what;
        } else {
            EXPECT_TRUE(ListDirectory(Work()).empty()) << c.what;
        }
    }
}

// Root runs the installer in the board's directory, which the board's user owns:
// TALVN.CFG there is that user's to lay, and root follows it only to what that
// user owns. Root's file elsewhere keeps its content, owner and mode; the user's
// own file takes the new settings and stays the user's.
TEST(InstallProgram, AsRootInTheUsersBoardTheUsersWayLeadsOnlyToWhatTheUserOwns) {
    if (::geteuid() != 0) GTEST_SKIP() << "the rule is root's: only root could be led to another's file";
    constexpr uid_t kUser = test_support::kBoardsUser;
    struct Owned {
        fs::path file;  // relative to the scene's root
        std::string content;
        uid_t owner;
        fs::perms mode;
    };
    const struct {
        std::string what;
        std::function<void(const fs::path& board, const fs::path& roots)> make;
        int status;
        std::string tail;  // how the output ends
        Owned after;
    } cases[] = {
        {"the user's link to a file in a directory only root may enter",
         [](const fs::path& board, const fs::path& roots) {
             WriteFile(roots / "secret", "root's own\r\n");
             fs::permissions(roots / "secret", fs::perms(0600));
             fs::create_symlink(roots / "secret", board / "TALVN.CFG");
             ASSERT_EQ(::lchown((board / "TALVN.CFG").c_str(), kUser, kUser), 0);
         },
         5,
         "Runtime error 005 at 0008:0000.\r\nTALVN.CFG: user 65534's link leads to secret of user 0; run as root, "
         "the installer follows such a way only to what that user owns\r\n",
         {"roots/secret", "root's own\r\n", 0, fs::perms(0600)}},
        {"the user's own file",
         [](const fs::path& board, const fs::path&) {
             WriteFile(board / "TALVN.CFG", kOldFile);
             fs::permissions(board / "TALVN.CFG", fs::perms(0640));
             ASSERT_EQ(::chown((board / "TALVN.CFG").c_str(), kUser, kUser), 0);
         },
         0, "\nInstallation Complete...\n", {"board/TALVN.CFG", kExampleFile, kUser, fs::perms(0640)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test_support::UsersBoard scene;
        const fs::path& board = scene.board;
        c.make(board, scene.roots);
        const test_support::Listing before = scene.List();

        const test_support::PipedRun run = test_support::RunIn(board, {kProgram}, std::string(kExampleAnswers));

        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_TRUE(run.output.ends_with(c.tail)) << run.output;
        if (c.status != 0) {
            EXPECT_EQ(run.output.find("Installation Complete"), std::string::npos) << run.output;
            EXPECT_EQ(scene.List(), before);
        }
        EXPECT_EQ(ListDirectory(board), std::vector<std::string>{"TALVN.CFG"});
        const fs::path file = scene.root.Path() / c.after.file;
        EXPECT_EQ(ReadFile(file), c.after.content);
        struct stat status {};
        ASSERT_EQ(::lstat(file.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_uid, c.after.owner);
        EXPECT_EQ(status.st_gid, c.after.owner);
        EXPECT_EQ(fs::perms(status.st_mode & 07777), c.after.mode);
    }
}

// A tiny file system of its own, mounted in a private mount namespace so that
// nothing outside the test sees it: the old file takes one page, a filler the
// other, and the new content finds no room.
TEST(InstallProgram, FullDiskKeepsTheOldFileWhole) {
    if (RunCommand("unshare -m true 2>/dev/null").status != 0) {
        GTEST_SKIP() << "cannot make a private mount namespace here (unshare -m needs root)";
    }
    TemporaryDirectory directory;
    fs::create_directory(directory.Path() / "disk");
    WriteFile(directory.Path() / "answers.txt", kExampleAnswers);

    installer_runs::OwnDisk disk;
    disk.mountOptions = "size=8k";
    disk.oldFile = kOldFile;
    disk.prepare = "cat /dev/zero > filler 2>/dev/null";
    const std::string script = installer_runs::OwnDiskScript(kProgram, disk);
    CommandResult run = RunCommand(In(directory.Path(), "unshare -m sh -c " + ShellQuoted(script)));
    if (run.status == 77) GTEST_SKIP() << "cannot mount a tmpfs here";
    ASSERT_EQ(run.status, 0);

    EXPECT_EQ(ReadFile(directory.Path() / "status"), "101\n");
    const std::string output = ReadFile(directory.Path() / "output");
    EXPECT_NE(output.find("Runtime error 101 at 0002:0001.\r\n"), std::string::npos) << output;
    EXPECT_EQ(ReadFile(directory.Path() / "after"), kOldFile);
    EXPECT_EQ(ReadFile(directory.Path() / "listing"), "TALVN.CFG\nfiller\n");
}

}  // namespace

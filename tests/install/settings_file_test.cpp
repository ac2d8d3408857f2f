// Writing "TALVN.CFG" on the real file system, in a fresh current directory, with
// failures reported on the headless console.
#include "settings_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "blocked_signals.h"
#include "console/headless.h"
#include "installer_runs.h"
#include "read_lease.h"
#include "screen_diff.h"
#include "shell_command.h"
#include "temporary_directory.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using installer_runs::kExampleFile;
using installer_test::BlockedEndingSignals;
using test_support::ListDirectory;
using test_support::ReadFile;
using test_support::WriteFile;

// The settings the example answers stand for; written, they make kExampleFile.
const InstallSettings kExample{"0;34", "0;1;33", "0;1;36", "0;37", "0;1;31", "Example"};

const std::string kOldFile = "old\r\n";

// 0 when the file was written, else the exit status of the report.
int Write(const InstallSettings& settings) {
    console::headless::Start();
    try {
        WriteSettingsFile(settings);
        return 0;
    } catch (const console::headless::ProgramEnd& end) {
        return end.status;
    }
}

std::string ScreenRow(int y) {
    const std::string text = screen_test::TextAt(console::headless::Screen(), 1, y, console::kColumns);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

fs::perms Permissions(const fs::path& path) { return fs::status(path).permissions(); }

using SettingsFile = test_support::InTemporaryDirectory;

TEST_F(SettingsFile, ReplacesALongerFileWhole) {
    WriteFile("TALVN.CFG", std::string(698, 'x') + "\r\n");

    ASSERT_EQ(Write(kExample), 0);

    EXPECT_EQ(ReadFile("TALVN.CFG"), kExampleFile);
    EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"TALVN.CFG"});
    EXPECT_EQ(BlockedEndingSignals(), std::vector<int>{});
}

TEST_F(SettingsFile, NewFileGetsTheUsualModeAndAReplacedOneKeepsItsOwn) {
    const mode_t previous = ::umask(027);
    const int created = Write(kExample);
    const fs::perms createdMode = Permissions("TALVN.CFG");
    ::umask(previous);
    ASSERT_EQ(created, 0);
    EXPECT_EQ(createdMode, fs::perms(0640));

    fs::permissions("TALVN.CFG", fs::perms(0604));
    ASSERT_EQ(Write(kExample), 0);
    EXPECT_EQ(Permissions("TALVN.CFG"), fs::perms(0604));
    EXPECT_EQ(ReadFile("TALVN.CFG"), kExampleFile);
}

// Root may keep the old owner too, so the news program's user still owns it.
TEST_F(SettingsFile, RootKeepsTheOwnerOfAReplacedFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give the new file the old one's owner";
    WriteFile("TALVN.CFG", "old\r\n");
    ASSERT_EQ(::chown("TALVN.CFG", 65534, 65534), 0);
    ASSERT_EQ(Write(kExample), 0);
    struct stat status {};
    ASSERT_EQ(::stat("TALVN.CFG", &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(ReadFile("TALVN.CFG"), kExampleFile);
}

TEST_F(SettingsFile, ThroughASymbolicLinkTheTargetGetsTheNewContent) {
    // TALVN.CFG -> sub/link -> real.cfg (relative to sub/)
    fs::create_directory("sub");
    WriteFile("sub/real.cfg", "old\r\n");
    fs::create_symlink("real.cfg", "sub/link");
    fs::create_symlink("sub/link", "TALVN.CFG");

    ASSERT_EQ(Write(kExample), 0);

    EXPECT_EQ(fs::read_symlink("TALVN.CFG"), "sub/link");
    EXPECT_EQ(fs::read_symlink("sub/link"), "real.cfg");
    EXPECT_EQ(ReadFile("sub/real.cfg"), kExampleFile);
    EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{"TALVN.CFG", "sub"}));
    EXPECT_EQ(ListDirectory("sub"), (std::vector<std::string>{"link", "real.cfg"}));
}

TEST_F(SettingsFile, ADanglingLinkGetsItsTargetCreated) {
    fs::create_directory("sub");
    fs::create_symlink("sub/new.cfg", "TALVN.CFG");

    ASSERT_EQ(Write(kExample), 0);

    EXPECT_EQ(fs::read_symlink("TALVN.CFG"), "sub/new.cfg");
    EXPECT_EQ(ReadFile("sub/new.cfg"), kExampleFile);
    EXPECT_EQ(ListDirectory("sub"), std::vector<std::string>{"new.cfg"});
}

TEST_F(SettingsFile, RefusalsLeaveEverythingAsItWas) {
    const struct {
        std::string what;
        std::function<void()> make;
        int status;
        std::string report;
        fs::file_type type;  // of TALVN.CFG afterwards, not followed
    } cases[] = {
        {"a directory", [] { fs::create_directory("TALVN.CFG"); }, 5, "Runtime error 005 at 0001:0000.",
         fs::file_type::directory},
        // Opening a FIFO without a reader must neither block nor replace it.
        {"a FIFO nobody reads", [] { ASSERT_EQ(::mkfifo("TALVN.CFG", 0644), 0); }, 152,
         "Runtime error 152 at 0001:0000.", fs::file_type::fifo},
        {"a link to itself", [] { fs::create_symlink("TALVN.CFG", "TALVN.CFG"); }, 162,
         "Runtime error 162 at 0001:0000.", fs::file_type::symlink},
        {"a link into a missing directory", [] { fs::create_symlink("missing/new.cfg", "TALVN.CFG"); }, 162,
         "Runtime error 162 at 0007:0000.", fs::file_type::symlink},
        // No write bit for anyone: read-only to root as well, who would pass the bits.
        {"a file with no write bit",
         [] {
             WriteFile("TALVN.CFG", kOldFile);
             fs::permissions("TALVN.CFG", fs::perms(0444));
         },
         5, "Runtime error 005 at 0001:0000.", fs::file_type::regular},
    };
    for (const auto& c : cases) {
        fs::remove_all("TALVN.CFG");
        c.make();
        EXPECT_EQ(Write(kExample), c.status) << c.what;
        EXPECT_EQ(ScreenRow(1), c.report) << c.what;
        EXPECT_EQ(fs::symlink_status("TALVN.CFG").type(), c.type) << c.what;
        if (c.type == fs::file_type::regular) {
            EXPECT_EQ(ReadFile("TALVN.CFG"), kOldFile) << c.what;
        }
        EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"TALVN.CFG"}) << c.what;
        EXPECT_EQ(BlockedEndingSignals(), std::vector<int>{}) << c.what;
    }
}

ino_t Inode(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST_F(SettingsFile, AFileWithMoreNamesIsWrittenInPlaceForAllOfThem) {
    WriteFile("TALVN.CFG", std::string(100, 'x') + "\r\n");
    fs::create_hard_link("TALVN.CFG", "other-name.cfg");
    const ino_t before = Inode("TALVN.CFG");

    ASSERT_EQ(Write(kExample), 0);

    EXPECT_EQ(ReadFile("TALVN.CFG"), kExampleFile);
    EXPECT_EQ(ReadFile("other-name.cfg"), kExampleFile);
    EXPECT_EQ(Inode("TALVN.CFG"), before);
    EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{"TALVN.CFG", "other-name.cfg"}));
}

// The replaced file keeps its owner, group, POSIX ACL (the mask stays the mask) and
// other extended attributes; it is a new file all the same.
TEST_F(SettingsFile, AReplacedFileKeepsItsAclAndExtendedAttributes) {
    WriteFile("TALVN.CFG", kOldFile);
    fs::permissions("TALVN.CFG", fs::perms(0640));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown("TALVN.CFG", 1000, 100), 0);
    }
    if (test_support::RunCommand("setfacl -m u:65534:rw,m::r TALVN.CFG 2>&1").status != 0) {
        GTEST_SKIP() << "setfacl is missing or the file system keeps no ACLs (.ci/run installs acl)";
    }
    ASSERT_EQ(::setxattr("TALVN.CFG", "user.orvane", "kept", 4, 0), 0) << std::strerror(errno);
    const std::string acl = test_support::RunCommand("getfacl -n TALVN.CFG").output;
    ASSERT_NE(acl.find("user:65534:rw-"), std::string::npos) << acl;
    struct stat before {};
    ASSERT_EQ(::stat("TALVN.CFG", &before), 0);

    ASSERT_EQ(Write(kExample), 0);

    EXPECT_EQ(ReadFile("TALVN.CFG"), kExampleFile);
    EXPECT_EQ(test_support::RunCommand("getfacl -n TALVN.CFG").output, acl);
    char value[16] = {};
    EXPECT_EQ(::getxattr("TALVN.CFG", "user.orvane", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    struct stat after {};
    ASSERT_EQ(::stat("TALVN.CFG", &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced through a new file";
    EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"TALVN.CFG"});
}

// A new file inherits the directory's default ACL; the old file had none, so the
// replaced one has none either.
TEST_F(SettingsFile, AnAclTheOldFileLacksIsNotAdded) {
    WriteFile("TALVN.CFG", kOldFile);
    fs::permissions("TALVN.CFG", fs::perms(0644));
    if (test_support::RunCommand("setfacl -d -m u:65534:rwx . 2>&1").status != 0) {
        GTEST_SKIP() << "setfacl is missing or the file system keeps no ACLs (.ci/run installs acl)";
    }
    const std::string acl = test_support::RunCommand("getfacl -n TALVN.CFG").output;

    ASSERT_EQ(Write(kExample), 0);

    EXPECT_EQ(test_support::RunCommand("getfacl -n TALVN.CFG").output, acl);
    EXPECT_EQ(Permissions("TALVN.CFG"), fs::perms(0644));
}

TEST_F(SettingsFile, ALinkTargetOfTheLongestNameGetsTheNewContent) {
    const std::string longest(255, 'n');
    WriteFile(longest, kOldFile);
    fs::create_symlink(longest, "TALVN.CFG");

    ASSERT_EQ(Write(kExample), 0);

    EXPECT_EQ(ReadFile(longest), kExampleFile);
    EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{"TALVN.CFG", longest}));
}

// The real program, its answers piped in; run as an ordinary user where `user`
// says how (setpriv's options), which needs root.
class SettingsFileProgram : public ::testing::Test {
protected:
    void SetUp() override {
        fs::permissions(root_.Path(), fs::perms(0755));
        fs::copy_file(INSTALL_PROGRAM, root_.Path() / "install");
        fs::permissions(root_.Path() / "install", fs::perms(0755));
        WriteFile(root_.Path() / "answers.txt", installer_runs::kExampleAnswers);
        fs::permissions(root_.Path() / "answers.txt", fs::perms(0644));
        fs::create_directory(Work());
    }

    void NeedOrdinaryUser() const {
        if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
            GTEST_SKIP() << "needs root and setpriv to run the program as an ordinary user";
        }
    }

    fs::path Work() const { return root_.Path() / "work"; }

    test_support::CommandResult Run(const std::string& before, const std::string& user = "") const {
        const std::string program = user.empty() ? "../install" : "setpriv " + user + " ../install";
        return test_support::RunCommand("cd " + test_support::ShellQuoted(Work().string()) + " && " + before +
                                        program + " < ../answers.txt 2>&1");
    }

private:
    test_support::TemporaryDirectory root_;
};

const std::string kNobody = "--reuid=65534 --regid=65534 --clear-groups";

// Where the new file could not be like the old one, the old one is written in
// place: it keeps its owner, group, mode and inode.
TEST_F(SettingsFileProgram, WhereANewFileCouldNotBeLikeTheOldOneItIsWrittenInPlace) {
    NeedOrdinaryUser();
    if (IsSkipped()) return;
    const struct {
        std::string what;
        mode_t directoryMode;
        uid_t owner;
        gid_t group;
        mode_t mode;
        std::string user;  // setpriv's options
        std::string attribute;  // a security attribute only root may set, or ""
    } cases[] = {
        {"an operator in the file's group", 0777, 1000, 100, 0660, "--reuid=65534 --regid=65534 --groups=100", ""},
        {"another user's file in a sticky directory", 01777, 0, 0, 0666, kNobody, ""},
        {"an attribute the user may not set", 0777, 65534, 65534, 0644, kNobody, "security.orvane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Work());
        fs::create_directory(Work());
        ::chmod(Work().c_str(), c.directoryMode);
        const fs::path file = Work() / "TALVN.CFG";
        WriteFile(file, std::string(100, 'x') + "\r\n");
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (!c.attribute.empty() && ::setxattr(file.c_str(), c.attribute.c_str(), "x", 1, 0) != 0) {
            std::cout << "skipped: the file system keeps no " << c.attribute << " attribute\n";
            continue;
        }
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);

        const test_support::CommandResult run = Run("", c.user);

        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(ReadFile(file), kExampleFile);
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (!c.attribute.empty()) {
            EXPECT_EQ(::getxattr(file.c_str(), c.attribute.c_str(), nullptr, 0), 1);
        }
        EXPECT_EQ(ListDirectory(Work()), std::vector<std::string>{"TALVN.CFG"});
    }
}

// Another program's read lease (as file servers take) is broken, not refused: the
// installer waits for its holder to let go.
TEST_F(SettingsFileProgram, WaitsForAReadLeaseToBreak) {
    const fs::path file = Work() / "TALVN.CFG";
    WriteFile(file, kOldFile);
    const test_support::ReadLease lease(file, test_support::ReadLease::WhenAsked::LetGo);
    if (lease.Unavailable()) GTEST_SKIP() << *lease.Unavailable();

    const test_support::CommandResult run = Run("");

    EXPECT_TRUE(lease.Asked());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFile(file), kExampleFile);
}

// A signal that ends the program ends it while it waits for a lease to break, at
// once and with the old file kept, instead of once the kernel breaks the lease by
// force and after the new file is written.
TEST_F(SettingsFileProgram, ASignalEndsTheWaitForALeaseToBreak) {
    const fs::path file = Work() / "TALVN.CFG";
    WriteFile(file, kOldFile);
    const test_support::ReadLease lease(file, test_support::ReadLease::WhenAsked::Hold);
    if (lease.Unavailable()) GTEST_SKIP() << *lease.Unavailable();
    const fs::path answersFile = Work().parent_path() / "answers.txt";
    const int answers = ::open(answersFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(answers, 0);
    test_support::PipedRunOptions options;
    options.cwd = Work().string();
    options.input = answers;

    const test_support::SignalledRun ended =
        test_support::SignalWhileLeaseWaits(lease, {INSTALL_PROGRAM}, options, SIGTERM);
    ::close(answers);

    ASSERT_TRUE(ended.waited) << "the installer never waited for the lease\n" << ended.run.output;
    EXPECT_EQ(ended.run.status, 128 + SIGTERM) << ended.run.output;
    EXPECT_LT(ended.ended, std::chrono::seconds(10)) << "ended only when the lease was broken by force";
    EXPECT_EQ(ReadFile(file), kOldFile);
    EXPECT_EQ(ListDirectory(Work()), std::vector<std::string>{"TALVN.CFG"});
}

// A write past the file size limit fails (101 once the signal it sends is not
// fatal) and leaves the old file and no other behind.
TEST_F(SettingsFileProgram, AFileSizeLimitLeavesNothingBehind) {
    WriteFile(Work() / "TALVN.CFG", kOldFile);

    const test_support::CommandResult run = Run("ulimit -f 0 && ");

    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_EQ(ReadFile(Work() / "TALVN.CFG"), kOldFile);
    EXPECT_EQ(ListDirectory(Work()), std::vector<std::string>{"TALVN.CFG"});
}

}  // namespace
}  // namespace installer

// Writing "TALVN.CFG" on the real file system, in a fresh current directory, with
// failures reported on the headless console.
#include "settings_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>


#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "blocked_signals.h"
#include "console/headless.h"
#include "fifo_witness.h"
#include "installer_runs.h"
#include "process_state.h"
#include "read_lease.h"
#include "run_piped.h"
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
        // Both fail while the link is followed.
        {"a link to itself", [] { fs::create_symlink("TALVN.CFG", "TALVN.CFG"); }, 162,
         "Runtime error 162 at 0008:0000.", fs::file_type::symlink},
        {"a link into a missing directory", [] { fs::create_symlink("missing/new.cfg", "TALVN.CFG"); }, 162,
         "Runtime error 162 at 0008:0000.", fs::file_type::symlink},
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

// A FIFO named TALVN.CFG whose reader comes only later: the installer waits for it
// and gives it the six lines, never replacing the FIFO.
TEST_F(SettingsFile, AFifoGetsTheLinesOnceItsReaderComes) {
    ASSERT_EQ(::mkfifo("TALVN.CFG", 0644), 0);
    test_support::FifoReader reader("TALVN.CFG", std::chrono::milliseconds(500));
    const int status = Write(kExample);
    const std::string got = reader.Finish();

    EXPECT_EQ(status, 0) << ScreenRow(1) << "\n" << ScreenRow(2);
    EXPECT_EQ(got, kExampleFile);
    EXPECT_EQ(fs::symlink_status("TALVN.CFG").type(), fs::file_type::fifo);
    EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"TALVN.CFG"});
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

// The entries of the current directory, each with its kind, owner, mode, content
// or link target: what a refused run must leave exactly as it was.
std::map<std::string, std::string> Entries() {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(".")) {
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) != 0) continue;
        std::string& text = entries[entry.path().lexically_relative(".").string()];
        text = std::to_string(status.st_uid) + " " + std::to_string(status.st_mode) + " ";
        if (S_ISLNK(status.st_mode)) text += "-> " + fs::read_symlink(entry.path()).string();
        if (S_ISREG(status.st_mode)) text += ReadFile(entry.path());
    }
    return entries;
}

void RemoveEverything() {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
}

// The cause line of a way the safe steps refused: where it led, and the rule.
std::string Way(const std::string& where) {
    return "TALVN.CFG: " + where + "; run as root, the installer follows such a way only to what that user owns";
}

// Root follows a link that an ordinary user owns only to what that user owns: that
// user's links, files and directories, and root's directories on the way. A
// refused run changes nothing.
TEST_F(SettingsFile, AsRootALinkOfAnOrdinaryUserLeadsOnlyToWhatThatUserOwns) {
    if (::geteuid() != 0) GTEST_SKIP() << "the rule is root's: only root could be led to another's file";
    constexpr uid_t kUser = 65534, kOtherUser = 1000;
    // The news directory is the user's, as a board's usually is.
    ASSERT_EQ(::chown(".", kUser, kUser), 0);
    const auto owned = [](const std::string& name, uid_t owner) { ASSERT_EQ(::lchown(name.c_str(), owner, owner), 0); };
    const auto file = [&](const std::string& name, uid_t owner) {
        WriteFile(name, kOldFile);
        owned(name, owner);
    };
    const auto link = [&](const std::string& target, const std::string& name, uid_t owner) {
        fs::create_symlink(target, name);
        owned(name, owner);
    };
    const auto directory = [&](const std::string& name, uid_t owner) {
        fs::create_directory(name);
        owned(name, owner);
    };
    // Where the kernel lets a user link a file they cannot write
    // (fs.protected_hardlinks=0), the user can put a second name of root's file, or
    // of root's link, in their own directory. Root can always link, so root makes
    // those names here, for the user, whatever the setting is.
    const auto hardLink = [&](const std::string& target, const std::string& name) {
        ASSERT_EQ(::linkat(AT_FDCWD, target.c_str(), AT_FDCWD, name.c_str(), 0), 0) << name;
    };
    const std::string here = fs::current_path().string();
    const struct {
        std::string what;
        std::function<void()> make;
        std::string written;  // the file that gets the new content; "" where the run is refused
        std::string alsoNamed{};  // another name of the written file
        std::string refusedAt = "0008";  // the step of a refusal
        std::string cause{};  // the cause line of a refusal
    } cases[] = {
        {"the user's link to root's link back to the user's file",
         [&] {
             file("mine.cfg", kUser);
             link("mine.cfg", "alias", 0);
             link("alias", "TALVN.CFG", kUser);
         },
         "", "", "0008", Way("user 65534's link leads to alias of user 0")},
        {"the user's link to another user's link back to the user's file",
         [&] {
             file("mine.cfg", kUser);
             link("mine.cfg", "hop", kOtherUser);
             link("hop", "TALVN.CFG", kUser);
         },
         "", "", "0008", Way("user 65534's link leads to hop of user 1000")},
        {"a second name of a file of root's that only root may write",
         [&] {
             directory("roots", 0);
             file("roots/secret", 0);
             fs::permissions("roots/secret", fs::perms(0600));
             hardLink("roots/secret", "TALVN.CFG");
         },
         "", "", "0001", "TALVN.CFG: hard-linked into a directory of user 65534, who could not write it"},
        {"a second name of root's link to root's file",
         [&] {
             directory("roots", 0);
             file("roots/secret", 0);
             link(here + "/roots/secret", "roots/alias", 0);
             hardLink("roots/alias", "TALVN.CFG");
         },
         "", "", "0008", Way("user 65534's link leads to secret of user 0")},
        {"a second name of the user's own file",
         [&] {
             file("mine.cfg", kUser);
             hardLink("mine.cfg", "TALVN.CFG");
         },
         "mine.cfg", "TALVN.CFG"},
        {"root's link, its only name, to root's file in root's directory",
         [&] {
             directory("roots", 0);
             file("roots/secret", 0);
             link(here + "/roots/secret", "TALVN.CFG", 0);
         },
         "roots/secret"},
        {"the user's link to the user's file",
         [&] {
             file("mine.cfg", kUser);
             link("mine.cfg", "TALVN.CFG", kUser);
         },
         "mine.cfg"},
        {"the user's link to root's file",
         [&] {
             file("root.cfg", 0);
             link("root.cfg", "TALVN.CFG", kUser);
         },
         "", "", "0008", Way("user 65534's link leads to root.cfg of user 0")},
        {"the user's link to root's link to root's file",
         [&] {
             file("root.cfg", 0);
             link("root.cfg", "alias", 0);
             link("alias", "TALVN.CFG", kUser);
         },
         "", "", "0008", Way("user 65534's link leads to alias of user 0")},
        {"root's link to the user's link to the user's file",
         [&] {
             file("mine.cfg", kUser);
             link("mine.cfg", "hop", kUser);
             link("hop", "TALVN.CFG", 0);
         },
         "mine.cfg"},
        {"the user's link to another user's link to that user's file",
         [&] {
             file("theirs.cfg", kOtherUser);
             link("theirs.cfg", "hop", kOtherUser);
             link("hop", "TALVN.CFG", kUser);
         },
         "", "", "0008", Way("user 65534's link leads to hop of user 1000")},
        {"the user's link through another user's directory to the user's file",
         [&] {
             directory("theirs", kOtherUser);
             file("theirs/mine.cfg", kUser);
             link("theirs/mine.cfg", "TALVN.CFG", kUser);
         },
         "", "", "0008", Way("user 65534's link leads to theirs of user 1000")},
        {"the user's link by a whole path through root's directories to the user's file",
         [&] {
             directory("roots", 0);
             file("roots/mine.cfg", kUser);
             link(here + "/roots/mine.cfg", "TALVN.CFG", kUser);
         },
         "roots/mine.cfg"},
        {"the user's dangling link into the user's directory",
         [&] {
             directory("mine", kUser);
             link("mine/new.cfg", "TALVN.CFG", kUser);
         },
         "mine/new.cfg"},
        {"the user's dangling link into root's directory",
         [&] {
             directory("roots", 0);
             link("roots/new.cfg", "TALVN.CFG", kUser);
         },
         "", "", "0008", Way("user 65534's link leads to a new file new.cfg in a directory of user 0")},
        {"root's link to root's file",
         [&] {
             file("root.cfg", 0);
             link("root.cfg", "TALVN.CFG", 0);
         },
         "root.cfg"},
        {"root's own file, no link", [&] { file("TALVN.CFG", 0); }, "TALVN.CFG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveEverything();
        c.make();
        std::map<std::string, std::string> expected = Entries();

        const int status = Write(kExample);

        std::map<std::string, std::string> after = Entries();
        if (c.written.empty()) {
            EXPECT_EQ(status, 5);
            EXPECT_EQ(ScreenRow(1), "Runtime error 005 at " + c.refusedAt + ":0000.");
            // A cause wider than a row goes on at the start of the next.
            std::string cause = screen_test::TextAt(console::headless::Screen(), 1, 2, console::kColumns) + ScreenRow(3);
            cause.erase(cause.find_last_not_of(' ') + 1);
            EXPECT_EQ(cause, c.cause);
        } else {
            EXPECT_EQ(status, 0) << ScreenRow(1) << "\n" << ScreenRow(2);
            EXPECT_EQ(ReadFile(c.written), kExampleFile);
            const auto ownerOf = [](const std::string& entry) { return entry.substr(0, entry.find(' ')); };
            const auto old = expected.find(c.written);
            // A replaced file keeps its owner; a new one is root's, who made it.
            EXPECT_EQ(ownerOf(after[c.written]), old != expected.end() ? ownerOf(old->second) : "0");
            if (old != expected.end()) expected.erase(old);
            after.erase(c.written);
            if (!c.alsoNamed.empty()) {
                EXPECT_EQ(ReadFile(c.alsoNamed), kExampleFile);
                expected.erase(c.alsoNamed);
                after.erase(c.alsoNamed);
            }
        }
        EXPECT_EQ(after, expected);
    }
}

// A number of a block device that no driver here has: should a write get through
// to it, it reaches nothing.
std::optional<dev_t> UnusedBlockDevice() {
    const std::string devices = ReadFile("/proc/devices");
    const std::string blocks = devices.substr(std::min(devices.find("Block devices:"), devices.size()));
    for (unsigned major = 240; major <= 254; ++major) {  // kept for local and experimental use
        if (blocks.find("\n" + std::to_string(major) + " ") == std::string::npos &&
            blocks.find("\n " + std::to_string(major) + " ") == std::string::npos) {
            return makedev(major, 0);
        }
    }
    return std::nullopt;
}

// Written, a block device's first bytes would be its disk's first: a partition
// table, a boot sector. It is refused as it stands and through a link.
TEST_F(SettingsFile, ABlockDeviceIsNeverWritten) {
    const std::optional<dev_t> device = UnusedBlockDevice();
    if (!device) GTEST_SKIP() << "every block device number kept for local use is taken here";
    if (::mknod("disk", S_IFBLK | 0666, *device) != 0) {
        GTEST_SKIP() << "cannot make a block device node here: " << std::strerror(errno);
    }
    for (bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through a link" : "the device itself");
        fs::remove("TALVN.CFG");
        if (throughLink) fs::create_symlink("disk", "TALVN.CFG");
        else ASSERT_EQ(::mknod("TALVN.CFG", S_IFBLK | 0666, *device), 0);

        EXPECT_EQ(Write(kExample), 5);
        EXPECT_EQ(ScreenRow(1), "Runtime error 005 at 0001:0000.");
        EXPECT_EQ(ScreenRow(2), "TALVN.CFG: a block device, which is never written");
        EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{"TALVN.CFG", "disk"}));
    }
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

// A file with two names is written in place by whichever installer runs; two at
// once take turns, each writing the whole file, so the file never holds what
// neither wrote. Here the test is the other writer: it holds the lock as an
// installer does and writes its content in two halves, the program started in
// between; a signal that ends the program ends its wait as well, and a writer that
// never lets go ends it after a few seconds with code 33, the file left as it has it.
TEST_F(SettingsFileProgram, InPlaceTwoWritersTakeTurnsAndASignalEndsTheWait) {
    const fs::path file = Work() / "TALVN.CFG";
    std::string theirs;
    for (int line = 1; line <= 6; ++line) theirs += "the other writer's line " + std::to_string(line) + "\r\n";
    const std::size_t half = theirs.size() / 2;
    constexpr int kHoldOn = -1;
    const struct {
        std::string what;
        int signal;  // sent once the program waits; 0: the other writer lets go instead;
                     // kHoldOn: neither, the other writer holds on until the program ends
        int status;
        std::string after;
        std::string output;  // what the program prints, where it says more than the screen
    } cases[] = {
        {"the other writer lets go", 0, 0, kExampleFile, ""},
        {"a signal ends the wait", SIGTERM, 128 + SIGTERM, theirs, ""},
        {"the other writer holds on", kHoldOn, 33, theirs,
         "Runtime error 033 at 0001:0000.\r\nTALVN.CFG: locked by another program; try again once it lets go of the "
         "file\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Work());
        fs::create_directory(Work());
        WriteFile(file, kOldFile);
        fs::create_hard_link(file, Work() / "other-name.cfg");
        const int held = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0) << std::strerror(errno);
        ASSERT_EQ(::pwrite(held, theirs.data(), half, 0), static_cast<ssize_t>(half));

        const int answers = ::open((Work().parent_path() / "answers.txt").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(answers, 0);
        test_support::PipedRunOptions options;
        options.cwd = Work().string();
        options.input = answers;
        std::atomic<bool> ended = false;
        test_support::PipedRun run;
        std::thread program([&] {
            run = test_support::RunPiped({INSTALL_PROGRAM}, options);
            ended = true;
        });
        // Until the program waits for the lock, or has gone without waiting.
        bool waited = false;
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             !ended && !waited && std::chrono::steady_clock::now() < deadline;) {
            std::optional<pid_t> pid = test_support::ChildOf(::getpid());
            waited = pid && test_support::SleepsHoldingOpen(*pid, file);
            if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(::pwrite(held, theirs.data() + half, theirs.size() - half, static_cast<off_t>(half)),
                  static_cast<ssize_t>(theirs.size() - half));
        ASSERT_EQ(::ftruncate(held, static_cast<off_t>(theirs.size())), 0);
        if (c.signal > 0 && waited) {
            if (std::optional<pid_t> pid = test_support::ChildOf(::getpid())) ::kill(*pid, c.signal);
        }
        if (c.signal == 0) ::close(held);
        program.join();
        if (c.signal != 0) ::close(held);
        ::close(answers);

        EXPECT_TRUE(waited) << "the program never waited for the other writer\n" << run.output;
        EXPECT_EQ(run.status, c.status) << run.output;
        if (!c.output.empty()) {
            EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
        }
        EXPECT_EQ(ReadFile(file), c.after);
        EXPECT_EQ(ListDirectory(Work()), (std::vector<std::string>{"TALVN.CFG", "other-name.cfg"}));
    }
}

// In place, the whole content must fit before the first byte changes: under a file
// size limit below it, the old file stays as it was, not begun with what the limit
// let through.
TEST_F(SettingsFileProgram, InPlaceAFileSizeLimitBelowTheNewContentLeavesTheOldFile) {
    if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "needs prlimit (util-linux) to set a limit in bytes";
    const fs::path file = Work() / "TALVN.CFG";
    WriteFile(file, kOldFile);
    fs::create_hard_link(file, Work() / "other-name.cfg");

    // 30 of the 45 bytes: the limit falls in line 5.
    const test_support::CommandResult run = Run("prlimit --fsize=30 ");

    EXPECT_EQ(run.status, 101) << run.output;
    EXPECT_NE(run.output.find("Runtime error 101 at 0002:0005."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("TALVN.CFG: larger than the file size limit of 30 bytes this run has (ulimit -f); "
                              "raise it to write the file"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(ReadFile(file), kOldFile);
}

// Run in a directory that was removed meanwhile, the cause says so, and what to do,
// instead of "no such file or directory" of a file nobody asked for.
TEST_F(SettingsFileProgram, ARemovedCurrentDirectoryIsSaidToBe) {
    const test_support::CommandResult run = test_support::RunCommand(
        "cd " + test_support::ShellQuoted(Work().string()) + " && rmdir \"$PWD\" && " +
        test_support::ShellQuoted(INSTALL_PROGRAM) + " < " +
        test_support::ShellQuoted((Work().parent_path() / "answers.txt").string()) + " 2>&1");

    EXPECT_EQ(run.status, 162) << run.output;
    EXPECT_NE(run.output.find("Runtime error 162 at 0001:0000."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("TALVN.CFG: the directory it is in was removed; change to the board's directory "
                              "again and run it there"),
              std::string::npos)
        << run.output;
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

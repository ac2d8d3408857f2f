// Writing "TALVN.CFG" on the real file system, in a fresh current directory, with
// failures reported on the headless console.
#include "settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "blocked_signals.h"
#include "console/headless.h"
#include "installer_runs.h"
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
    std::string text;
    const console::ScreenModel& screen = console::headless::Screen();
    for (int x = 1; x <= console::kColumns; ++x) text += static_cast<char>(screen.At(x, y).character);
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
    };
    for (const auto& c : cases) {
        fs::remove_all("TALVN.CFG");
        c.make();
        EXPECT_EQ(Write(kExample), c.status) << c.what;
        EXPECT_EQ(ScreenRow(1), c.report) << c.what;
        EXPECT_EQ(fs::symlink_status("TALVN.CFG").type(), c.type) << c.what;
        EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"TALVN.CFG"}) << c.what;
        EXPECT_EQ(BlockedEndingSignals(), std::vector<int>{}) << c.what;
    }
}

}  // namespace
}  // namespace installer

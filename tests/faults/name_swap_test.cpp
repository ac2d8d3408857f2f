// The real programs against a user who swaps a name between the program's looks: a
// preloaded library (swap_name_after) renames a prepared entry over the name right
// after the program's first open of it, or right after the installer has written
// and flushed its new content, so every run meets the swap at its worst. What the
// program writes or opens stays what it looked at.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "fifo_witness.h"
#include "installer_runs.h"
#include "news_file_name.h"
#include "shell_command.h"
#include "temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using test_support::CommandResult;
using test_support::ReadFile;
using test_support::ShellQuoted;
using test_support::WriteFile;

const std::string kOldFile = "old settings\r\n";

struct Swap {
    std::string name;      // swapped
    std::string with;      // renamed over it
    std::string after;     // "open" or "fsync"
    std::string when{};    // the last step whose open makes the swap, where not `name`
    bool exchange = false;  // the two entries exchanged rather than one renamed over the other
};

// Runs `command` in `work` with the swap made once, as the library describes.
CommandResult RunWithSwap(const fs::path& work, const Swap& swap, const std::string& command) {
    std::string settings = "ORVANE_SWAP_NAME=" + ShellQuoted(swap.name) + " ORVANE_SWAP_WITH=" +
                           ShellQuoted(swap.with) + " ORVANE_SWAP_AFTER=" + swap.after;
    if (!swap.when.empty()) settings += " ORVANE_SWAP_WHEN=" + ShellQuoted(swap.when);
    if (swap.exchange) settings += " ORVANE_SWAP_EXCHANGE=1";
    return test_support::RunCommand("cd " + ShellQuoted(work.string()) + " && " + settings +
                                    " ORVANE_SWAP_LOG=../swapped LD_PRELOAD=" + ShellQuoted(SWAP_NAME_AFTER_PRELOAD) +
                                    " " + command + " 2>&1");
}

std::string SwapLog(const fs::path& work) {
    const fs::path log = work.parent_path() / "swapped";
    return fs::exists(log) ? ReadFile(log) : "";
}

fs::perms Permissions(const fs::path& path) { return fs::status(path).permissions(); }

// The swaps stand for another user's, in a directory that user owns, as a board's
// news directory is; the programs run as root, as the test does in CI. Run as root,
// the test gives that user's entries (links themselves, not what they lead to) to
// user 65534; run as anyone else, they stay the runner's own, and the swap still
// shows what the program acts on.
constexpr uid_t kUser = 65534;

void GiveToTheUser(std::initializer_list<fs::path> entries) {
    if (::geteuid() != 0) return;
    for (const fs::path& entry : entries) ASSERT_EQ(::lchown(entry.c_str(), kUser, kUser), 0) << entry;
}

uid_t OwnerOf(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
}

class InstallerRun : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(Work());
        WriteFile(root_.Path() / "answers.txt", installer_runs::kExampleAnswers);
    }
    fs::path Work() const { return root_.Path() / "work"; }
    CommandResult Run(const Swap& swap) const {
        return RunWithSwap(Work(), swap, ShellQuoted(INSTALL_PROGRAM) + " < ../answers.txt");
    }

private:
    test_support::TemporaryDirectory root_;
};

// "TALVN.CFG" leads to a file anyone may write; once the installer has read the
// link, it is made to lead to a file only its owner may read. The file the link led
// to gets the new content; the other keeps its content, owner and mode: it is
// never replaced by a file with the first one's owner and mode.
TEST_F(InstallerRun, ALinkSwappedAfterItWasFollowedLeadsNowhereNew) {
    WriteFile(Work() / "anyones.cfg", kOldFile);
    fs::permissions(Work() / "anyones.cfg", fs::perms(0666));
    WriteFile(Work() / "private", "only for its owner\n");
    fs::permissions(Work() / "private", fs::perms(0600));
    fs::create_symlink("anyones.cfg", Work() / "TALVN.CFG");
    fs::create_symlink("private", Work() / "swap");
    GiveToTheUser({Work(), Work() / "anyones.cfg", Work() / "TALVN.CFG", Work() / "swap"});
    const uid_t usersOwn = OwnerOf(Work() / "anyones.cfg");

    const CommandResult run = Run({"TALVN.CFG", "swap", "open"});

    ASSERT_EQ(SwapLog(Work()), "swapped TALVN.CFG after open\n") << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFile(Work() / "anyones.cfg"), installer_runs::kExampleFile);
    EXPECT_EQ(ReadFile(Work() / "private"), "only for its owner\n");
    EXPECT_EQ(Permissions(Work() / "private"), fs::perms(0600));
    EXPECT_EQ(OwnerOf(Work() / "private"), ::geteuid());
    EXPECT_EQ(OwnerOf(Work() / "anyones.cfg"), usersOwn);
    EXPECT_EQ(fs::read_symlink(Work() / "TALVN.CFG"), "private");
    EXPECT_EQ(test_support::ListDirectory(Work()), (std::vector<std::string>{"TALVN.CFG", "anyones.cfg", "private"}));
}

// Swapped once the new content is written and flushed: the name no longer holds the
// file the new one was made like, so the new file does not take it; what was put
// there stays, and the report says why.
TEST_F(InstallerRun, AFileSwappedBeforeTheRenameIsNotReplaced) {
    WriteFile(Work() / "TALVN.CFG", kOldFile);
    WriteFile(Work() / "swap", "another program's file\n");
    GiveToTheUser({Work(), Work() / "TALVN.CFG", Work() / "swap"});

    const CommandResult run = Run({"TALVN.CFG", "swap", "fsync"});

    ASSERT_EQ(SwapLog(Work()), "swapped TALVN.CFG after fsync\n") << run.output;
    EXPECT_EQ(run.status, 162) << run.output;
    EXPECT_NE(run.output.find("Runtime error 162 at 0005:0000.\r\n"
                              "TALVN.CFG: replaced by another program meanwhile, and left as it is"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(ReadFile(Work() / "TALVN.CFG"), "another program's file\n");
    EXPECT_EQ(test_support::ListDirectory(Work()), std::vector<std::string>{"TALVN.CFG"});
}

// The converter looks at its argument before it opens it: swapped for a FIFO (a
// device whose open would act) just after that look, the name's new FIFO is never
// opened, since the file opened is the one looked at.
TEST(ConverterRun, AFileSwappedForAFifoAfterTheLookIsNotOpened) {
    test_support::TemporaryDirectory root;
    const fs::path board = root.Path() / "board";
    fs::create_directory(board);
    WriteFile(board / "NEWS.ANS", "\x1b[1;36mToday's news\r\n");
    fs::create_hard_link(board / "NEWS.ANS", root.Path() / "kept.ans");  // outlives the swap
    ASSERT_EQ(::mkfifo((board / "swap").c_str(), 0666), 0);
    GiveToTheUser({board, board / "NEWS.ANS", board / "swap"});
    const test_support::FifoWitness witness(board / "swap");
    ASSERT_TRUE(witness.Watching());

    const CommandResult run =
        RunWithSwap(board, {"NEWS.ANS", "swap", "open"}, ShellQuoted(PERVOLT_PROGRAM) + " NEWS.ANS < /dev/null");

    ASSERT_EQ(SwapLog(board), "swapped NEWS.ANS after open\n") << run.output;
    EXPECT_TRUE(run.status >= 0 && run.status < 128) << run.status << "\n" << run.output;
    EXPECT_FALSE(witness.WriterCame()) << "the FIFO swapped in was opened\n" << run.output;
    EXPECT_EQ(ReadFile(root.Path() / "kept.ans"), "\x1b[1;36mToday's news\r\n");
}

// The converter renames the name it looked at, in the directory it looked in: a
// directory on the way that another user swaps for a link to a directory of root's
// once the file in it has been seen leads the rename nowhere new. The file named is
// the one installed, and the other directory's file of the same name stays there.
TEST(ConverterRun, ADirectorySwappedForALinkAfterTheLookMovesNothingFromWhereTheLinkLeads) {
    test_support::TemporaryDirectory root;
    const fs::path board = root.Path() / "board";
    fs::create_directories(board / "upload");
    fs::create_directory(root.Path() / "private");
    WriteFile(board / "upload" / "NEWS.ANS", "the user's news\r\n");
    WriteFile(root.Path() / "private" / "NEWS.ANS", "root's own file\n");
    fs::create_directory_symlink("../private", board / "decoy");
    GiveToTheUser({board, board / "upload", board / "upload" / "NEWS.ANS", board / "decoy"});

    const CommandResult run = RunWithSwap(board, {"upload", "decoy", "open", "NEWS.ANS", true},
                                          ShellQuoted(PERVOLT_PROGRAM) + " upload/NEWS.ANS < /dev/null");

    ASSERT_EQ(SwapLog(board), "swapped upload after open\n") << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFile(root.Path() / "private" / "NEWS.ANS"), "root's own file\n");
    EXPECT_EQ(ReadFile(board / test_support::kNewsFileName), "the user's news\r\n");
}

// The converter's argument swapped for another file of the user's between its look
// and its open, or after its first look at the name once the screen is drawn (the
// check of where a link would lead from here), before the identity check that
// comes just before the rename: the name no longer holds the file looked at, so
// the rename refuses, and the file put there keeps its name. The news name then
// holds nothing.
TEST(ConverterRun, AFileSwappedBeforeTheRenameKeepsItsNameAndTheNewsNameStaysFree) {
    for (const std::string after : {"open", "fstatat"}) {
        SCOPED_TRACE("swapped after " + after);
        test_support::TemporaryDirectory root;
        const fs::path board = root.Path() / "board";
        fs::create_directory(board);
        WriteFile(board / "NEWS.ANS", "the news looked at\r\n");
        WriteFile(board / "swap", "another file of the user's\r\n");
        GiveToTheUser({board, board / "NEWS.ANS", board / "swap"});

        const CommandResult run =
            RunWithSwap(board, {"NEWS.ANS", "swap", after}, ShellQuoted(PERVOLT_PROGRAM) + " NEWS.ANS < /dev/null");

        ASSERT_EQ(SwapLog(board), "swapped NEWS.ANS after " + after + "\n") << run.output;
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("Renaming NEWS.ANS\nRename failed: its name was given to another file meanwhile\n"),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists(fs::symlink_status(board / test_support::kNewsFileName)));
        EXPECT_EQ(ReadFile(board / "NEWS.ANS"), "another file of the user's\r\n");
        EXPECT_EQ(test_support::ListDirectory(board), std::vector<std::string>{"NEWS.ANS"});
    }
}

}  // namespace

// The converter run as root in a directory the board's user owns, as a board's news
// directory usually is, on the ways that user can lay with links, directories and
// second names: root moves a file only where that user could have moved it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_tree.h"
#include "news_file_name.h"
#include "run_piped.h"
#include "temporary_directory.h"
#include "users_board.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

constexpr uid_t kUser = test_support::kBoardsUser;
using test_support::UsersBoard;

// The converter run as root in the board's directory.
test_support::PipedRun Convert(const UsersBoard& scene, const std::string& argument) {
    test_support::PipedRunOptions options;
    options.cwd = scene.board.string();
    return test_support::RunPiped({PERVOLT_PROGRAM, argument}, options);
}

TEST(ProgramAsRoot, TheArgumentLeadsOnlyToWhatItsUserCouldMove) {
    if (::geteuid() != 0) GTEST_SKIP() << "the rule is root's: only root could be led to another's file";
    const struct {
        std::string what;
        std::function<void(const fs::path& board, const fs::path& roots)> make;
        std::string argument;
        std::string why;  // the line below "Ansi File Not Found"; "" where the file is renamed
    } cases[] = {
        {"the user's link to a directory of root's",
         [](const fs::path& board, const fs::path& roots) {
             WriteFile(roots / "news.ans", "root's own\r\n");
             fs::create_directory_symlink(roots, board / "art");
             ASSERT_EQ(::lchown((board / "art").c_str(), kUser, kUser), 0);
         },
         "art/news.ans", "art/news.ans: unsafe path transitions from a link of user 65534"},
        {"root's file in a directory of the user's",
         [](const fs::path& board, const fs::path&) {
             fs::create_directory(board / "art");
             WriteFile(board / "art" / "news.ans", "root's own\r\n");
             ASSERT_EQ(::chown((board / "art").c_str(), kUser, kUser), 0);
         },
         "art/news.ans", "art/news.ans: unsafe path transitions from a directory of user 65534"},
        {"the user's link to root's link back to the user's file",
         [](const fs::path& board, const fs::path&) {
             WriteFile(board / "mine.ans", "the user's\r\n");
             ASSERT_EQ(::chown((board / "mine.ans").c_str(), kUser, kUser), 0);
             fs::create_symlink("mine.ans", board / "alias");
             fs::create_symlink("alias", board / "news.ans");
             ASSERT_EQ(::lchown((board / "news.ans").c_str(), kUser, kUser), 0);
         },
         "news.ans", "news.ans: unsafe path transitions from a link of user 65534"},
        // Root can always link: the second name stands for one the user made where the
        // kernel lets anyone link a file they cannot write (fs.protected_hardlinks=0).
        {"a second name of root's file that only root may write",
         [](const fs::path& board, const fs::path& roots) {
             WriteFile(roots / "secret", "root's own\r\n");
             fs::permissions(roots / "secret", fs::perms(0600));
             fs::create_hard_link(roots / "secret", board / "news.ans");
         },
         "news.ans", "news.ans: hard-linked into a directory of user 65534, who could not write it"},
        {"the user's link to the user's file in the user's directory",
         [](const fs::path& board, const fs::path&) {
             fs::create_directory(board / "upload");
             WriteFile(board / "upload" / "news.ans", "the user's\r\n");
             for (const char* name : {"upload", "upload/news.ans"}) {
                 ASSERT_EQ(::chown((board / name).c_str(), kUser, kUser), 0);
             }
             fs::create_symlink("upload", board / "art");
             ASSERT_EQ(::lchown((board / "art").c_str(), kUser, kUser), 0);
         },
         "art/news.ans", ""},
        {"root's file where the converter runs",
         [](const fs::path& board, const fs::path&) { WriteFile(board / "news.ans", "root's own\r\n"); }, "news.ans",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsersBoard scene;
        c.make(scene.board, scene.roots);
        const test_support::Listing before = scene.List();

        const test_support::PipedRun run = Convert(scene, c.argument);

        EXPECT_EQ(run.status, 0) << run.output;
        if (c.why.empty()) {
            EXPECT_EQ(run.output, "Conversion Program\n\nRenaming " + c.argument + "\n");
            EXPECT_TRUE(fs::exists(fs::symlink_status(scene.board / test_support::kNewsFileName))) << run.output;
            EXPECT_FALSE(fs::exists(fs::symlink_status(scene.board / c.argument))) << run.output;
        } else {
            EXPECT_EQ(run.output, "Conversion Program\n\nAnsi File Not Found\n" + c.why + "\n");
            EXPECT_EQ(scene.List(), before);
        }
    }
}

// The news file's names looked for in the user's directory: a news file of the user's
// is one, and so is a link of the user's by that name, even to a file of root's that
// the safe steps will not open; neither is replaced, and root's file is left as it is.
TEST(ProgramAsRoot, ANewsFileTheUserPutThereIsNeverReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "the rule is root's: only root could be led to another's file";
    const struct {
        std::string what;
        std::function<void(const fs::path& board, const fs::path& roots)> make;
        int status;
        std::string output;
    } cases[] = {
        {"the user's news file",
         [](const fs::path& board, const fs::path&) {
             WriteFile(board / test_support::kNewsFileName, "the user's news\r\n");
             ASSERT_EQ(::chown((board / test_support::kNewsFileName).c_str(), kUser, kUser), 0);
         },
         0, "Conversion Program\n\nDuplicate File or File Not Found\n"},
        {"the user's link by the news file's name to root's file",
         [](const fs::path& board, const fs::path& roots) {
             WriteFile(roots / "secret", "root's own\r\n");
             fs::create_symlink(roots / "secret", board / test_support::kNewsFileName);
             ASSERT_EQ(::lchown((board / test_support::kNewsFileName).c_str(), kUser, kUser), 0);
         },
         1, "Conversion Program\n\nRenaming news.ans\nRename failed: a news file is already there\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsersBoard scene;
        WriteFile(scene.board / "news.ans", "the new news\r\n");
        ASSERT_EQ(::chown((scene.board / "news.ans").c_str(), kUser, kUser), 0);
        c.make(scene.board, scene.roots);
        const test_support::Listing before = scene.List();

        const test_support::PipedRun run = Convert(scene, "news.ans");

        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(scene.List(), before);
    }
}

}  // namespace

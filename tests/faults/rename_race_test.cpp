// The real converter against a rival that creates the news file between the
// converter's look for one and its rename: a preloaded library (name_taken_first)
// creates it just before the rename, so every run meets the race at its worst.
// The rival's file stands, the operator's file is untouched, and the converter says
// the rename failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "news_file_name.h"
#include "shell_command.h"
#include "temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using test_support::kNewsFileName;
using test_support::ReadFile;
using test_support::ShellQuoted;
using test_support::TemporaryDirectory;
using test_support::WriteFile;

TEST(RenameRace, ANewsFileCreatedAfterThePresenceTestIsNeverReplaced) {
    TemporaryDirectory directory;
    const fs::path ansi = directory.Path() / "news.ans";
    const fs::path news = directory.Path() / kNewsFileName;
    const std::string ansiContent = "\x1b[1;33mthe operator's news\r\n";
    const std::string rivalContent = "the rival's news file\n";
    WriteFile(ansi, ansiContent);

    const test_support::CommandResult run = test_support::RunCommand(
        "cd " + ShellQuoted(directory.Path().string()) + " && ORVANE_TAKE_NAME=" + ShellQuoted(rivalContent) +
        " ORVANE_TAKE_NAME_LOG=taken LD_PRELOAD=" + ShellQuoted(NAME_TAKEN_FIRST_PRELOAD) + " " +
        ShellQuoted(PERVOLT_PROGRAM) + " news.ans < /dev/null 2>&1");

    // The rival struck in the window: after the presence test, before the rename.
    const std::string taken = fs::exists(directory.Path() / "taken") ? ReadFile(directory.Path() / "taken") : "";
    ASSERT_TRUE(taken.starts_with("took " + std::string(kNewsFileName) + " by ")) << taken << "\n" << run.output;
    EXPECT_NE(run.output.find("Renaming news.ans"), std::string::npos) << run.output;

    EXPECT_TRUE(run.status >= 0 && run.status < 128) << run.status << "\n" << run.output;
    EXPECT_NE(run.output.find("Rename failed: a news file is already there"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(news), rivalContent) << "the rival's news file was replaced\n" << run.output;
    EXPECT_EQ(ReadFile(ansi), ansiContent) << run.output;
}

}  // namespace

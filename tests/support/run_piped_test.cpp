#include "run_piped.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(RunIn, GivesTheProgramItsInput) {
    const auto run = test_support::RunIn(std::filesystem::temp_directory_path(), {"/bin/cat"}, "typed\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "typed\n");
}

// Nobody reads the pipe before the program starts: more than it holds must be
// reported, not wait for ever.
TEST(RunIn, ReportsInputLargerThanThePipeAsNotStarted) {
    const std::string input(std::size_t{16} << 20, 'y');
    const auto run = test_support::RunIn(std::filesystem::temp_directory_path(), {"/bin/cat"}, input);
    EXPECT_EQ(run.status, 127);
    EXPECT_EQ(run.output, "its input did not fit in the pipe");
}

}  // namespace

// Scripted answers: the probe reads from a file or a pipe and writes plain text.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "run_piped.h"
#include "temporary_directory.h"

namespace {

using test_support::PipedRun;

// Runs the probe with `input` as stdin and its stdout captured; its standard error
// stays the test's. A probe that is still running after a generous limit hangs: it
// is killed and reported as -1.
PipedRun RunProbe(int input) {
    test_support::PipedRunOptions options;
    options.input = input;
    options.errorOnPipe = false;
    options.deadline = std::chrono::seconds(30);
    return test_support::RunPiped({READ_LINE_PROBE}, options);
}

class PipedInput : public testing::Test {
protected:
    PipedRun FromFile(const std::string& content) {
        const std::filesystem::path file = dir_.Path() / "answers.txt";
        test_support::WriteFile(file, content);
        int fd = open(file.c_str(), O_RDONLY);
        PipedRun run = RunProbe(fd);
        close(fd);
        return run;
    }

    test_support::TemporaryDirectory dir_;
};

TEST_F(PipedInput, FileAnswers) {
    struct Case {
        const char* name;
        std::string input;
        int status;
        std::string output;  // the echo of each line, then the probe's "<line>"
    } cases[] = {
        {"lines", "one\ntwo\n", 100, "one\n<one>\ntwo\n<two>\n"},
        {"cr lf lines", "one\r\ntwo\r\n", 100, "one\n<one>\ntwo\n<two>\n"},
        {"empty lines are answers", "\n\nx\n", 100, "\n<>\n\n<>\nx\n<x>\n"},
        {"last line without its end", "one\ntwo", 100, "one\n<one>\ntwo\n<two>\n"},
        {"nothing at all", "", 100, ""},
        {"editing keys", "abx\x7f" "c\n\x06\n", 100, "abc\n<abc>\nabc\n<abc>\n"},
        // Esc erases the line; the line end after it still ends it.
        {"esc before the line end", "abc\x1b\nnext\r\nx\x1b\r\nlast\n", 100,
         "\n<>\nnext\n<next>\n\n<>\nlast\n<last>\n"},
        {"code page 437 and utf-8", "\x82\xC3\xA9\n", 100, "éé\n<éé>\n"},
        {"ctrl-c", "ab\x03" "cd\n", 255, "ab\n^C\n"},
        // Text that ends at column 80 moves the cursor on to the next row, which a
        // line end then leaves empty: the line, then an empty one.
        {"an echo that fills the row", std::string(80, 'x') + "\n", 100,
         std::string(80, 'x') + "\n\n<" + std::string(79, 'x') + "\nx>\n"},
        {"a written line that fills the row", std::string(78, 'x') + "\n", 100,
         std::string(78, 'x') + "\n<" + std::string(78, 'x') + ">\n\n"},
    };
    for (const Case& c : cases) {
        PipedRun run = FromFile(c.input);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(run.output, c.output) << c.name;
    }
}

// A pipe whose writer has gone: the lines before the end are read, then the read
// fails once instead of hanging or repeating empty answers.
TEST_F(PipedInput, PipeEndsTheInput) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(write(in[1], "yes\n", 4), 4);
    close(in[1]);
    PipedRun run = RunProbe(in[0]);
    close(in[0]);
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.output, "yes\n<yes>\n");
}

TEST_F(PipedInput, NullDevice) {
    int fd = open("/dev/null", O_RDONLY);
    PipedRun run = RunProbe(fd);
    close(fd);
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.output, "");
}

}  // namespace

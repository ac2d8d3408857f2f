// Scripted answers: the probe reads from a file or a pipe and writes plain text.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct ProbeRun {
    int status = -1;  // exit status, 128 + signal, or -1 when it had to be killed
    std::string output;
};

// Runs the probe with `input` as stdin and its stdout captured. A probe that is
// still running after a generous limit hangs: it is killed and reported as -1.
ProbeRun RunProbe(int input) {
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(input, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(READ_LINE_PROBE, READ_LINE_PROBE, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    ProbeRun run;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(out[0]);
            return run;
        }
        char buffer[4096];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

class PipedInput : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "keyboard-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    ProbeRun FromFile(const std::string& content) {
        const std::filesystem::path file = dir_ / "answers.txt";
        std::ofstream(file, std::ios::binary) << content;
        int fd = open(file.c_str(), O_RDONLY);
        ProbeRun run = RunProbe(fd);
        close(fd);
        return run;
    }

    std::filesystem::path dir_;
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
        {"code page 437 and utf-8", "\x82\xC3\xA9\n", 100, "éé\n<éé>\n"},
        {"ctrl-c", "ab\x03" "cd\n", 255, "ab\n^C\n"},
    };
    for (const Case& c : cases) {
        ProbeRun run = FromFile(c.input);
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
    ProbeRun run = RunProbe(in[0]);
    close(in[0]);
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.output, "yes\n<yes>\n");
}

TEST_F(PipedInput, NullDevice) {
    int fd = open("/dev/null", O_RDONLY);
    ProbeRun run = RunProbe(fd);
    close(fd);
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.output, "");
}

}  // namespace

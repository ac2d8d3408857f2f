// The real converter against a second process that creates the news file at the
// same moment. The racer watches the directory and creates the news file as soon
// as the converter opens its ANSI file, which is just before the converter looks
// for a news file and renames; a delay that changes from round to round moves the
// creation across that window. Whoever comes first, nothing is lost and nothing is
// replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "news_file_name.h"
#include "run_piped.h"
#include "temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::kNewsFileName;
using test_support::PipedRun;
using test_support::ReadFile;
using test_support::TemporaryDirectory;
using test_support::WriteFile;

constexpr int kRounds = 200;
const std::string kAnsiName = "news.ans";

// Watches `directory` for opens; the racer's trigger.
class OpenWatch {
public:
    explicit OpenWatch(const fs::path& directory)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, directory.c_str(), IN_OPEN);
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool Ready() const { return fd_ >= 0; }

    // Forgets the opens seen so far.
    void Drain() {
        while (Opened() != nullptr) {
        }
    }

    // Spins until `name` is opened or `deadline` passes; spinning wakes the racer
    // sooner than a blocking read would.
    bool WaitForOpen(const std::string& name, Clock::time_point deadline) {
        while (Clock::now() < deadline) {
            if (const char* opened = Opened(); opened != nullptr && name == opened) return true;
        }
        return false;
    }

private:
    // The name of the next open in the directory, or nullptr for none yet.
    const char* Opened() {
        if (at_ >= length_) {
            ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
            if (n <= 0) return nullptr;
            at_ = 0;
            length_ = static_cast<std::size_t>(n);
        }
        auto* event = reinterpret_cast<const inotify_event*>(buffer_ + at_);
        at_ += sizeof(inotify_event) + event->len;
        return event->len > 0 ? event->name : "";
    }

    int fd_;
    alignas(inotify_event) char buffer_[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    std::size_t at_ = 0, length_ = 0;
};

// Creates the news file, never over an existing one: the racer's only move.
// Returns 0 or the errno of its failure.
int CreateNewsFile(const fs::path& path, const std::string& content) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    bool whole = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    return whole ? 0 : EIO;
}

// The converter with its output on a pipe (plain text) and /dev/null as input.
PipedRun RunConverter(const fs::path& directory) {
    test_support::PipedRunOptions options;
    options.cwd = directory.string();
    return test_support::RunPiped({PERVOLT_PROGRAM, kAnsiName}, options);
}

bool Shows(const PipedRun& run, const char* text) { return run.output.find(text) != std::string::npos; }

TEST(RenameRace, ANewsFileCreatedAtTheSameMomentIsNeverReplaced) {
    TemporaryDirectory directory;
    const fs::path ansi = directory.Path() / kAnsiName;
    const fs::path news = directory.Path() / kNewsFileName;
    OpenWatch watch(directory.Path());
    ASSERT_TRUE(watch.Ready()) << "inotify is not available";

    int racerFirst = 0, inTheWindow = 0, converterFirst = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const std::string ansiContent = "\x1b[1;33mthe operator's news, round " + std::to_string(round) + "\r\n";
        const std::string racerContent = "the racer's file, round " + std::to_string(round) + "\n";
        fs::remove(news);
        WriteFile(ansi, ansiContent);
        watch.Drain();

        std::atomic<int> created{-1};  // the racer's outcome: 0 or an errno
        const auto delay = std::chrono::microseconds(round % 20);
        std::thread racer([&] {
            if (!watch.WaitForOpen(kAnsiName, Clock::now() + 60s)) return;
            for (auto until = Clock::now() + delay; Clock::now() < until;) {
            }
            created = CreateNewsFile(news, racerContent);
        });
        const PipedRun run = RunConverter(directory.Path());
        racer.join();

        ASSERT_TRUE(run.status >= 0 && run.status < 128)
            << "the converter did not end normally: " << run.status << "\n" << run.output;
        ASSERT_NE(created, -1) << "the converter never opened its file\n" << run.output;
        ASSERT_TRUE(created == 0 || created == EEXIST) << "the racer failed: " << created;
        ASSERT_TRUE(fs::exists(news)) << run.output;
        if (created == 0) {
            // The racer's file came first: it stands, and the operator's file is untouched.
            EXPECT_EQ(ReadFile(news), racerContent) << "the racer's news file was replaced\n" << run.output;
            EXPECT_EQ(ReadFile(ansi), ansiContent) << run.output;
            if (Shows(run, "Renaming ")) ++inTheWindow;
            else ++racerFirst;
        } else {
            // The converter's rename came first: the news file is the operator's file.
            EXPECT_EQ(ReadFile(news), ansiContent) << run.output;
            EXPECT_FALSE(fs::exists(ansi)) << run.output;
            ++converterFirst;
        }
        if (HasFailure()) break;
    }
    std::printf("racer first %d, racer between the presence test and the rename %d, converter first %d\n",
                racerFirst, inTheWindow, converterFirst);
}

}  // namespace

// The programs as a package holds them, run where the package would run them: the
// directory of `install` and `pervolt` comes from ORVANE_PROGRAM_DIR, and
// ORVANE_PROGRAM_RUNNER is put before each program (blank-separated words; for
// example "/usr/bin/qemu-aarch64" for ARM programs, or nothing for the machine's
// own). tests/packaging/check_packages runs this table for each package.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "installer_runs.h"
#include "news_file_name.h"
#include "orvane/version.h"
#include "pc_screen.h"
#include "pty_terminal.h"
#include "run_piped.h"
#include "temporary_directory.h"
#include "title_screen_layout.h"

namespace {

namespace fs = std::filesystem;
using test_support::ListDirectory;
using test_support::ReadFile;
using test_support::RunIn;
using test_support::TemporaryDirectory;
using test_support::WriteFile;

// The command that runs `program` of the package: the runner's words, then its path.
std::vector<std::string> Command(const std::string& program) {
    // ADD_FAILURE marks the test failed but doesn't leave this function, which has to return a
    // value. An unset or empty variable therefore yields a path where no program is expected, and
    // the caller carries on with that.
    const char* directory = std::getenv("ORVANE_PROGRAM_DIR");
    if (directory == nullptr || *directory == '\0') {
        ADD_FAILURE() << "ORVANE_PROGRAM_DIR names no directory of programs";
        return {"/nonexistent/" + program};
    }
    std::vector<std::string> argv;
    if (const char* runner = std::getenv("ORVANE_PROGRAM_RUNNER")) {
        // Extraction with >> skips any run of whitespace, so an empty or blank runner adds no
        // words and the program's path becomes argv[0]. Quotes aren't interpreted: "qemu -L /x"
        // gives three words, and a runner path containing a blank would be cut in two.
        std::istringstream words(runner);
        for (std::string word; words >> word;) argv.push_back(word);
    }
    argv.push_back((fs::path(directory) / program).string());
    return argv;
}

TEST(PackagedPrograms, TitleScreenStandsInATerminal) {
    const TemporaryDirectory directory;
    pty_terminal::Options options;
    options.argv = Command("install");
    options.cwd = directory.Path().string();
    auto terminal = pty_terminal::Session::Start(options);
    // An emulated processor starts slower than the machine's own.
    const auto firstPrompt = [](const pty_terminal::Session& t) { return installer_runs::AtPrompt(t, 0); };
    // ASSERT ends the test here when the prompt never comes, since comparing a half-drawn screen
    // would only add noise.
    ASSERT_TRUE(terminal.WaitUntil(firstPrompt, std::chrono::seconds(60))) << terminal.ScreenText();
    terminal.Settle();
    // The expected screen is built in two layers: the title screen's cells, then the first
    // prompt's label written over them in attribute 0x03, cyan on black.
    screen_test::Cells want = screen_test::TitleScreen();
    screen_test::Text(want, installer_runs::kLabelColumn, installer_runs::kFirstPromptRow,
                      installer_runs::kPromptLabels[0], 0x03);
    // The terminal of the session: TERM=xterm-256color, brown by its 256-color index.
    EXPECT_EQ(pc_screen::ScreenDifference(terminal.Shown(), want, pc_screen::Colors::Ansi256), "") << terminal.ScreenText();
}

TEST(PackagedPrograms, ExampleAnswersPipedInWriteTheSettingsFile) {
    const TemporaryDirectory directory;
    const auto run = RunIn(directory.Path(), Command("install"), std::string(installer_runs::kExampleAnswers));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Installation Complete..."), std::string::npos) << run.output;
    const std::string file = ReadFile(directory.Path() / "TALVN.CFG");
    EXPECT_EQ(file.size(), 45u);
    EXPECT_EQ(file, installer_runs::kExampleFile);
}

TEST(PackagedPrograms, AFailedFileStepReportsItsCodeAndCause) {
    const TemporaryDirectory directory;
    // A directory under the settings file's name can't be opened for writing, not even by root, so
    // the step fails whichever user runs the test.
    fs::create_directory(directory.Path() / "TALVN.CFG");
    const auto run = RunIn(directory.Path(), Command("install"), std::string(installer_runs::kExampleAnswers));
    EXPECT_EQ(run.status, 5) << run.output;
    const std::string tail = "Runtime error 005 at 0001:0000.\r\nTALVN.CFG: is a directory\r\n";
    // The sizes are unsigned, so this guard must come before the subtraction. The tail is 60
    // bytes; with only 10 bytes of output, 10 - 60 would wrap to a huge position and substr would
    // throw.
    ASSERT_GE(run.output.size(), tail.size()) << run.output;
    EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
}

TEST(PackagedPrograms, ConverterRenamesTheFileToTheNewsFileName) {
    const TemporaryDirectory directory;
    // The source lies one level down to show where the result goes: the news file appears in the
    // current directory, not beside the source, and "upload" stays behind empty-handed.
    fs::create_directory(directory.Path() / "upload");
    WriteFile(directory.Path() / "upload" / "NEWS.ANS", "\x1b[1;36mnews\r\n");
    auto argv = Command("pervolt");
    argv.push_back("upload/NEWS.ANS");
    const auto run = RunIn(directory.Path(), argv);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Renaming upload/NEWS.ANS"), std::string::npos) << run.output;
    EXPECT_EQ(ListDirectory(directory.Path()), (std::vector<std::string>{test_support::kNewsFileName, "upload"}));
    EXPECT_EQ(ReadFile(directory.Path() / test_support::kNewsFileName), "\x1b[1;36mnews\r\n");
}

// Files a 32-bit program built without 64-bit offsets and times cannot look at
// (EOVERFLOW): the converter took them for missing, the installer stopped with 162.
struct OrdinaryFile {
    const char* what;
    std::function<void(const fs::path&)> make;
};

const OrdinaryFile kFilesBeyond32Bits[] = {
    {"dated 2040", [](const fs::path& file) {
         WriteFile(file, "news\r\n");
         // Signed 32-bit seconds end at 2147483647, in January 2038, so this value is out of their
         // range.
         const std::int64_t year2040 = 2208988800;  // 2040-01-01 00:00:00 UTC
         const timespec times[2] = {{static_cast<time_t>(year2040), 0}, {static_cast<time_t>(year2040), 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
     }},
    {"3 GiB, sparse", [](const fs::path& file) {
         WriteFile(file, "news\r\n");
         // 3 << 30 is 3221225472, above the signed 32-bit offset limit of 2147483647. The shift is
         // done in uintmax_t because it would overflow an int. Growing the file by resizing leaves
         // a hole, so 3 GiB needn't be written.
         fs::resize_file(file, std::uintmax_t{3} << 30);
     }},
};

TEST(PackagedPrograms, ConverterRenamesAFileBeyondThirtyTwoBits) {
    for (const auto& file : kFilesBeyond32Bits) {
        const TemporaryDirectory directory;
        file.make(directory.Path() / "NEWS.ANS");
        // Taken before the run, because the rename removes this name. Comparing sizes afterwards
        // avoids reading 3 GiB into a string.
        const auto size = fs::file_size(directory.Path() / "NEWS.ANS");
        auto argv = Command("pervolt");
        argv.push_back("NEWS.ANS");
        const auto run = RunIn(directory.Path(), argv);
        EXPECT_NE(run.output.find("Renaming NEWS.ANS"), std::string::npos) << file.what << '\n' << run.output;
        EXPECT_EQ(ListDirectory(directory.Path()), std::vector<std::string>{test_support::kNewsFileName}) << file.what;
        EXPECT_EQ(fs::file_size(directory.Path() / test_support::kNewsFileName), size) << file.what;
    }
}

TEST(PackagedPrograms, InstallerReplacesASettingsFileBeyondThirtyTwoBits) {
    for (const auto& file : kFilesBeyond32Bits) {
        const TemporaryDirectory directory;
        file.make(directory.Path() / "TALVN.CFG");
        const auto run = RunIn(directory.Path(), Command("install"), std::string(installer_runs::kExampleAnswers));
        EXPECT_EQ(run.status, 0) << file.what << '\n' << run.output;
        // The whole content is compared, so anything left of the old file, such as the tail of the
        // 3 GiB one, would show up here.
        EXPECT_EQ(ReadFile(directory.Path() / "TALVN.CFG"), installer_runs::kExampleFile) << file.what;
    }
}

TEST(PackagedPrograms, BothNameThisVersion) {
    for (const std::string program : {"install", "pervolt"}) {
        auto argv = Command(program);
        argv.push_back("--version");
        const auto run = test_support::RunPiped(argv);
        EXPECT_EQ(run.status, 0) << run.output;
        // Only the first line is compared, its newline included. Without a newline, npos + 1 wraps
        // to 0 and the empty substring fails the comparison instead of throwing.
        EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1), program + " (orvane) " ORVANE_VERSION "\n");
    }
}

}  // namespace

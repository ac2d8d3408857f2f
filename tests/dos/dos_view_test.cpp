// The board's directory as the news program sees it: Debian's dosbox (0.74, what
// Debian, Ubuntu and Raspberry Pi OS ship) with the directory as drive C:, and a
// small DOS program that opens a name the way the news program does (INT 21h,
// function 3Dh) and copies what it reads to drive D:, where the test reads it back.
// This DOS layer takes host names as bytes. No DOS layer that reads UTF-8 host
// names runs here: for that form the entry's bytes are tested (pervolt_tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos_box.h"
#include "installer_runs.h"
#include "news_file_name.h"
#include "run_piped.h"
#include "temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using test_support::ListDirectory;
using test_support::ReadFile;
using test_support::RunIn;
using test_support::WriteFile;

const std::string kNews = "\x1b[0;1;36mToday's news\r\n\x1b[0m";

// A board (C:), the DOS program's drive (D:) and dosbox's home, side by side.
class DosView : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = test_support::DosBoxUnavailable()) GTEST_SKIP() << *why;
        for (const fs::path& p : {board, drive, home}) fs::create_directory(p);
    }

    // Runs `program` (DosCopyProgram) in dosbox as D:\COPY.COM, after any `before`.
    void RunInDos(const std::string& program, const std::vector<std::string>& before = {}) {
        WriteFile(drive / "COPY.COM", program);
        std::vector<std::string> commands = before;
        commands.push_back("d:\\copy.com");
        const test_support::DosBoxRun run = test_support::RunDosBox(home, board, drive, commands);
        ASSERT_EQ(run.status, 0) << run.output;
    }

    // What the news program reads when it opens its news file, via D:\OUT.TXT.
    std::string WhatTheNewsProgramReads() {
        RunInDos(test_support::DosCopyProgram(test_support::kDosNewsFileName, "D:\\OUT.TXT"),
                 {"dir talvor* > d:\\dir.txt"});
        return fs::exists(drive / "OUT.TXT") ? ReadFile(drive / "OUT.TXT") : "(the DOS program wrote nothing)";
    }

    test_support::TemporaryDirectory root;
    const fs::path board = root.Path() / "board", drive = root.Path() / "dos", home = root.Path() / "home";
};

TEST_F(DosView, TheInstalledNewsFileOpensUnderTheNameTheNewsProgramAsksFor) {
    WriteFile(board / "NEWS.ANS", kNews);
    ASSERT_EQ(RunIn(board, {PERVOLT_PROGRAM, "NEWS.ANS"}).status, 0);

    EXPECT_EQ(WhatTheNewsProgramReads(), kNews);
    // DIR lists it as TALVORN and a blank, not under a made-up short name.
    const std::string dir = ReadFile(drive / "DIR.TXT");
    EXPECT_NE(dir.find("\r\nTALVORN\xFF "), std::string::npos) << dir;
    EXPECT_EQ(dir.find('~'), std::string::npos) << dir;
}

// The fault mended: all ten bytes on the host, as earlier versions named the file,
// or the UTF-8 form, are names this DOS layer shows only under a short name of its
// own making, and the open fails with DOS error 2, file not found.
TEST_F(DosView, OnlyTheStoredNameAsBytesReachesThisDosLayer) {
    const struct {
        std::string hostName, read;
    } cases[] = {
        {test_support::kNewsFileName, kNews},
        {test_support::kEarlierNewsFileName, std::string("E\x02", 2)},
        {test_support::kUtf8NewsFileName, std::string("E\x02", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostName.size());
        for (const auto& entry : fs::directory_iterator(board)) fs::remove(entry.path());
        WriteFile(board / c.hostName, kNews);
        EXPECT_EQ(WhatTheNewsProgramReads(), c.read);
    }
}

TEST_F(DosView, TheSettingsFileReadsBackByteForByte) {
    const auto run = RunIn(board, {INSTALL_PROGRAM}, std::string(installer_runs::kExampleAnswers));
    ASSERT_EQ(run.status, 0) << run.output;

    RunInDos(test_support::DosCopyProgram("TALVN.CFG", "D:\\OUT.TXT"));

    EXPECT_EQ(ReadFile(drive / "OUT.TXT"), installer_runs::kExampleFile);
}

// A news file that a DOS program made, under the name the news program asks for,
// is one the converter finds: it refuses and moves nothing.
TEST_F(DosView, ANewsFileMadeInDosMakesTheConverterRefuse) {
    WriteFile(drive / "OLD.ANS", "yesterday's news\r\n");
    RunInDos(test_support::DosCopyProgram("D:\\OLD.ANS", "C:\\" + test_support::kDosNewsFileName));
    // DOS stored it under the eight bytes it keeps.
    ASSERT_EQ(ListDirectory(board), std::vector<std::string>{test_support::kNewsFileName});
    WriteFile(board / "NEWS.ANS", kNews);

    const auto run = RunIn(board, {PERVOLT_PROGRAM, "NEWS.ANS"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "Conversion Program\n\nDuplicate File or File Not Found\n");
    EXPECT_EQ(ReadFile(board / test_support::kNewsFileName), "yesterday's news\r\n");
    EXPECT_EQ(ReadFile(board / "NEWS.ANS"), kNews);
}

}  // namespace

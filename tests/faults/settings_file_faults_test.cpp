// Every file step of writing "TALVN.CFG" failing in turn, in the real install
// program with its answers piped in and an old settings file in its directory:
// the report names the step, the exit status is its code, the old file stays
// whole and no temporary file is left behind. Real failures where the machine can
// make them (a full or read-only file system of our own); one failed call of the
// program's choosing for the rest.
#include <gtest/gtest.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "installer_disk_script.h"
#include "installer_runs.h"
#include "shell_command.h"
#include "temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using installer_runs::kExampleAnswers;
using installer_runs::kExampleFile;
using test_support::CommandResult;
using test_support::ListDirectory;
using test_support::ReadFile;
using test_support::RunCommand;
using test_support::ShellQuoted;
using test_support::TemporaryDirectory;
using test_support::WriteFile;

const std::string kProgram = INSTALL_PROGRAM;
const std::string kOldFile = "old settings\r\nfrom an earlier run\r\n";

struct Expected {
    int status;
    std::string report;  // the whole report line, or "" after a normal end
    std::string file;    // "TALVN.CFG" afterwards
};

std::string Report(const std::string& codeAndLocation) {
    return "Runtime error " + codeAndLocation + ".\r\n";
}

void ExpectOutcome(const CommandResult& run, const std::string& file,
                   const std::vector<std::string>& listing, const Expected& expected) {
    EXPECT_EQ(run.status, expected.status) << run.output;
    if (expected.report.empty()) {
        EXPECT_EQ(run.output.find("Runtime error"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Installation Complete..."), std::string::npos) << run.output;
    } else {
        EXPECT_NE(run.output.find(expected.report), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Installation Complete"), std::string::npos) << run.output;
    }
    EXPECT_EQ(file, expected.file);
    EXPECT_EQ(listing, std::vector<std::string>{"TALVN.CFG"}) << "nothing left beside the file";
}

struct InjectedCase {
    std::string fault;  // call:nth:errno, as the preload library reads it; several joined by ","
    Expected expected;
};

// The calls, in the order the installer makes them for an existing file: the
// current directory and "TALVN.CFG" looked at (opens 1 and 2), the file opened for
// writing through /proc (open 3), the unnamed new file (open 4, fchown, fchmod),
// its content in one write, fsync 1, the handle that names it once closed (open 5),
// close 1, its hidden name (linkat 1), the rename, and the directory's fsync 2.
const InjectedCase kInjected[] = {
    {"open:2:13", {5, Report("005 at 0001:0000"), kOldFile}},       // EACCES
    {"open:3:13", {5, Report("005 at 0001:0000"), kOldFile}},
    {"open:4:122", {101, Report("101 at 0007:0000"), kOldFile}},    // EDQUOT
    {"fchown:1:5", {162, Report("162 at 0009:0000"), kOldFile}},    // EIO
    {"fchmod:1:5", {162, Report("162 at 0009:0000"), kOldFile}},
    // Refused on the new file: never the in-place write, which would cut the old one.
    {"fchmod:1:1", {5, Report("005 at 0009:0000"), kOldFile}},      // EPERM
    {"write:1:5", {162, Report("162 at 0002:0001"), kOldFile}},
    {"write:1:28", {101, Report("101 at 0002:0001"), kOldFile}},    // ENOSPC
    {"write:1:27", {101, Report("101 at 0002:0001"), kOldFile}},    // EFBIG
    {"write:1:6", {152, Report("152 at 0002:0001"), kOldFile}},     // ENXIO
    {"write:1:30", {150, Report("150 at 0002:0001"), kOldFile}},    // EROFS
    {"write:1:0", {101, Report("101 at 0002:0001"), kOldFile}},     // takes no bytes: the disk is full
    // Half the 45 bytes taken, then the disk full: the report names the line of
    // byte 23, the first not written.
    {"write:1:short,write:2:28", {101, Report("101 at 0002:0004"), kOldFile}},
    {"fsync:1:5", {162, Report("162 at 0003:0000"), kOldFile}},
    {"close:1:5", {162, Report("162 at 0004:0000"), kOldFile}},
    {"rename:1:16", {162, Report("162 at 0005:0000"), kOldFile}},  // EBUSY
    // The new file is in place before the directory is flushed: the report says
    // the change may not last, and the file is the new one, whole.
    {"fsync:2:5", {162, Report("162 at 0006:0000"), kExampleFile}},
    // In place (the new file refused, EACCES), no room for the content: nothing of
    // the old file changes.
    {"open:4:13,fallocate:1:28", {101, Report("101 at 0002:0001"), kOldFile}},
    // Not failures: a write that takes part of its bytes goes on with the rest; a
    // user who may not give the new file the old owner has the old file written in
    // place; without /proc (ENOENT) the file is opened by its name again; a file
    // system without unnamed files (EOPNOTSUPP), or an unnamed file that cannot be
    // given a name (no /proc, ENOENT; a refused link, EPERM), gets a named new file
    // instead.
    {"write:1:short", {0, "", kExampleFile}},
    {"fchown:1:1", {0, "", kExampleFile}},
    {"open:3:2", {0, "", kExampleFile}},
    {"open:4:95", {0, "", kExampleFile}},
    {"open:5:2", {0, "", kExampleFile}},
    {"linkat:1:1", {0, "", kExampleFile}},
    // In place, a file system that reserves no room (EOPNOTSUPP) is written as ever.
    {"open:4:13,fallocate:1:95", {0, "", kExampleFile}},
};

// What the preload library logs when every fault of `faults` has fired.
std::string FiredLog(const std::string& faults) {
    std::string log;
    for (std::size_t at = 0, end; at <= faults.size(); at = end + 1) {
        end = std::min(faults.find(',', at), faults.size());
        const std::string one = faults.substr(at, end - at);
        log += "fired " + one.substr(0, one.rfind(':')) + "\n";
    }
    return log;
}

TEST(SettingsFileFaults, EachFailingCallEndsWithItsReportAndAWholeFile) {
    for (const InjectedCase& c : kInjected) {
        SCOPED_TRACE(c.fault);
        TemporaryDirectory root;
        const fs::path work = root.Path() / "work";
        fs::create_directory(work);
        WriteFile(root.Path() / "answers.txt", kExampleAnswers);
        WriteFile(work / "TALVN.CFG", kOldFile);

        const std::string command = "cd " + ShellQuoted(work.string()) +
                                    " && ORVANE_FAULT=" + ShellQuoted(c.fault) +
                                    " ORVANE_FAULT_LOG=../fired LD_PRELOAD=" + ShellQuoted(FAULT_PRELOAD) +
                                    " " + ShellQuoted(kProgram) + " < ../answers.txt";
        CommandResult run = RunCommand(command);

        ASSERT_EQ(ReadFile(root.Path() / "fired"), FiredLog(c.fault))
            << "the fault never happened\n" << run.output;
        ExpectOutcome(run, ReadFile(work / "TALVN.CFG"), ListDirectory(work), c.expected);
    }
}

// The first six lines of `file`, each with its CR LF, or "" when it has fewer.
std::string FirstSixLines(const std::string& file) {
    std::size_t end = 0;
    for (int line = 0; line < 6; ++line) {
        end = file.find("\r\n", end);
        if (end == std::string::npos) return "";
        end += 2;
    }
    return file.substr(0, end);
}

// One run with the preload library's `fault` over an old settings file `old`: how
// it ended, the file and the names it left, and what the library fired.
struct FaultedRun {
    CommandResult run;
    std::string file;
    std::vector<std::string> listing;
    std::string fired;
};

FaultedRun RunWithFault(const std::string& old, const std::string& fault) {
    TemporaryDirectory root;
    const fs::path work = root.Path() / "work";
    fs::create_directory(work);
    WriteFile(root.Path() / "answers.txt", kExampleAnswers);
    WriteFile(work / "TALVN.CFG", old);
    CommandResult run = RunCommand("cd " + ShellQuoted(work.string()) + " && ORVANE_FAULT=" + ShellQuoted(fault) +
                                   " ORVANE_FAULT_LOG=../fired LD_PRELOAD=" + ShellQuoted(FAULT_PRELOAD) + " " +
                                   ShellQuoted(kProgram) + " < ../answers.txt");
    return {run, ReadFile(work / "TALVN.CFG"), ListDirectory(work), ReadFile(root.Path() / "fired")};
}

// The in-place path (the new file's creation refused, EACCES) with the program
// killed as each of its calls is about to run, for an old file shorter and one
// longer than the new content: the news program always finds six whole lines,
// the old ones or the new, and nothing else is left behind.
TEST(SettingsFileFaults, AKillAtAnyCallOfTheInPlaceWriteLeavesSixWholeLines) {
    const std::string oldShorter = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
    std::string sixLonger;
    for (int line = 0; line < 6; ++line) sixLonger += std::string(38, 'x') + "\r\n";
    for (const std::string& old : {oldShorter, sixLonger + "and more after the six lines\r\n"}) {
        SCOPED_TRACE(old.size());
        int killedAt = 0;
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(nth);
            const FaultedRun r = RunWithFault(old, "open:4:13,any:" + std::to_string(nth) + ":kill");
            EXPECT_EQ(r.listing, std::vector<std::string>{"TALVN.CFG"});
            const std::string lines = FirstSixLines(r.file);
            EXPECT_TRUE(lines == FirstSixLines(old) || lines == kExampleFile) << "\"" << r.file << "\"";
            if (r.fired.find("fired any:") == std::string::npos) {
                // Past the last call: the run went through, in place.
                EXPECT_EQ(r.run.status, 0) << r.run.output;
                EXPECT_EQ(r.file, kExampleFile);
                break;
            }
            EXPECT_EQ(r.run.status, 128 + SIGKILL) << r.run.output;
            killedAt = nth;
        }
        // The opens, the room, the write, the cut, the flush and the close at least.
        EXPECT_GE(killedAt, 7);
    }
}

// The replacement through a new file with the program killed as each of its calls
// is about to run: the file is always the old one or the new one, whole, and the
// new file's hidden name is left behind only by a kill between the two calls that
// put it in place, the link that names it and the rename.
TEST(SettingsFileFaults, AKillLeavesTheNewFilesNameBehindOnlyBetweenItsTwoCalls) {
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        const FaultedRun r = RunWithFault(kOldFile, "any:" + std::to_string(nth) + ":kill");
        EXPECT_TRUE(r.file == kOldFile || r.file == kExampleFile) << "\"" << r.file << "\"";
        if (r.fired.empty()) {
            EXPECT_EQ(r.run.status, 0) << r.run.output;
            EXPECT_EQ(r.listing, std::vector<std::string>{"TALVN.CFG"});
            break;
        }
        EXPECT_EQ(r.run.status, 128 + SIGKILL) << r.run.output;
        if (r.fired != "fired any:" + std::to_string(nth) + " rename\n") {
            EXPECT_EQ(r.listing, std::vector<std::string>{"TALVN.CFG"}) << r.fired;
        }
    }
}

// Real failures, on a tiny file system mounted in a private mount namespace so
// that nothing outside the test sees it. Each script prepares "disk" holding the
// old file, then the program runs there; what it leaves is copied out.
struct RealCase {
    std::string what;
    std::string mountOptions;  // of the tmpfs
    std::string prepare;       // shell commands, run in the mounted "disk" after the old file is there
    Expected expected;
};

const RealCase kReal[] = {
    // Two inodes: the root directory and the old file.
    {"no inode left for the temporary file", "size=64k,nr_inodes=2", "",
     {101, Report("101 at 0007:0000"), kOldFile}},
    // Two pages: the old file takes one, the filler the other.
    {"no block left for the first line", "size=8k", "cat /dev/zero > filler 2>/dev/null",
     {101, Report("101 at 0002:0001"), kOldFile}},
    {"a read-only file system", "size=64k", "mount -o remount,ro . || exit 77",
     {150, Report("150 at 0001:0000"), kOldFile}},
    {"the file is a mount point, which a rename cannot replace", "size=64k",
     "cp TALVN.CFG ../mounted && mount --bind ../mounted TALVN.CFG || exit 77",
     {162, Report("162 at 0005:0000"), kOldFile}},
    // In place (a second name): an empty old file has no block for the new content,
    // and nothing of it is written; an old file's own block takes it on a full disk.
    {"in place, no block left for the new content", "size=8k",
     ": > TALVN.CFG && ln TALVN.CFG other-name && cat /dev/zero > filler 2>/dev/null",
     {101, Report("101 at 0002:0001"), ""}},
    {"in place, the old file's block takes the new content", "size=8k",
     "ln TALVN.CFG other-name && cat /dev/zero > filler 2>/dev/null", {0, "", kExampleFile}},
};

TEST(SettingsFileFaults, RealFileSystemFailuresAreReportedAndTheOldFileStaysWhole) {
    if (RunCommand("unshare -m true 2>/dev/null").status != 0) {
        GTEST_SKIP() << "cannot make a private mount namespace here (unshare -m needs root)";
    }
    for (const RealCase& c : kReal) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory root;
        fs::create_directory(root.Path() / "disk");
        WriteFile(root.Path() / "answers.txt", kExampleAnswers);
        installer_runs::OwnDisk disk;
        disk.mountOptions = c.mountOptions;
        disk.oldFile = kOldFile;
        disk.prepare = c.prepare;
        disk.beforeListing = "rm -f filler other-name";
        const std::string script = installer_runs::OwnDiskScript(kProgram, disk);
        CommandResult run = RunCommand("cd " + ShellQuoted(root.Path().string()) +
                                       " && unshare -m sh -c " + ShellQuoted(script));
        if (run.status == 77) GTEST_SKIP() << "cannot mount a file system of our own here: " << c.what;
        ASSERT_EQ(run.status, 0) << run.output;

        CommandResult program{std::stoi(ReadFile(root.Path() / "status")), ReadFile(root.Path() / "output")};
        std::vector<std::string> listing;
        std::string names = ReadFile(root.Path() / "listing");
        for (std::size_t at = 0, end; (end = names.find('\n', at)) != std::string::npos; at = end + 1) {
            listing.push_back(names.substr(at, end - at));
        }
        ExpectOutcome(program, ReadFile(root.Path() / "after"), listing, c.expected);
    }
}

}  // namespace

// "--help" and "--version" as the one argument of either program: the text on
// standard output, status 0, and the terminal never touched; a text that cannot be
// written is said so. Any other command line keeps its old meaning.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "news_file_name.h"
#include "orvane/version.h"
#include "pty_terminal.h"
#include "run_piped.h"
#include "shell_command.h"
#include "temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using test_support::kNewsFileName;
using test_support::ListDirectory;
using test_support::ReadFile;
using test_support::RunCommand;
using test_support::RunPiped;
using test_support::ShellQuoted;
using test_support::TemporaryDirectory;
using test_support::WriteFile;

const std::string kInstall = INSTALL_PROGRAM;
const std::string kPervolt = PERVOLT_PROGRAM;

TEST(StandardOptions, PrintTheirTextAndEndWithStatusZeroInATerminalUntouched) {
    const struct {
        std::string program, option, start;
    } cases[] = {
        {kInstall, "--help", "Usage: installer\n"},
        {kInstall, "--version", "installer (orvane) " ORVANE_VERSION "\n"},
        {kPervolt, "--help", "Usage: pervolt FILENAME\n"},
        {kPervolt, "--version", "pervolt (orvane) " ORVANE_VERSION "\n"},
    };
    for (const auto& c : cases) {
        // Into a pipe: the text alone.
        const auto piped = RunPiped({c.program, c.option});
        EXPECT_EQ(piped.status, 0) << c.program << ' ' << c.option;
        EXPECT_EQ(piped.output.substr(0, c.start.size()), c.start) << piped.output;

        // In a terminal: no escape sequence, the modes as they were.
        const TemporaryDirectory directory;
        pty_terminal::Options options;
        options.argv = {c.program, c.option};
        options.cwd = directory.Path().string();
        auto terminal = pty_terminal::Session::Start(options);
        ASSERT_EQ(terminal.WaitExit(), 0) << terminal.Output();
        EXPECT_EQ(terminal.Output().find('\x1b'), std::string::npos) << terminal.Output();
        EXPECT_EQ(terminal.Output().substr(0, c.start.size() + 1), c.start.substr(0, c.start.size() - 1) + "\r\n");
        EXPECT_EQ(terminal.TerminalSettings(), terminal.InitialTerminalSettings());
        EXPECT_TRUE(ListDirectory(directory.Path()).empty());
    }
}

TEST(StandardOptions, VersionNamesTheReleaseItsCopyrightAndLicence) {
    for (const auto& [program, name] : {std::pair{kInstall, "installer"}, std::pair{kPervolt, "pervolt"}}) {
        EXPECT_EQ(RunPiped({program, "--version"}).output,
                  std::string(name) + " (orvane) " ORVANE_VERSION "\n"
                  "Copyright (C) 2026 The orvane developers\n"
                  "License MIT: you are free to use, change and redistribute it.\n"
                  "There is NO WARRANTY, to the extent permitted by law.\n");
    }
}

// The usage and the version name the command as it was typed (the links on the
// PATH, the programs by their own names), fit the 80 columns the programs are made
// for whatever the name's length (the list of commands wrapped for a long one, the
// program's own name shown for one that no line can hold), and the usage ends with
// where to report a fault.
TEST(StandardOptions, HelpAndVersionNameTheProgramAsRunAndFitEightyColumns) {
    const TemporaryDirectory links;
    const std::string longName = "orvane-install-as-the-board-s-own-setup-menu-calls-it";
    const std::string tooLong(80, 'x');
    const struct {
        std::string program, name, shown;
        bool wrapped;
    } cases[] = {
        {kInstall, "install", "install", false},
        {kInstall, "orvane-install", "orvane-install", false},
        {kPervolt, "pervolt", "pervolt", false},
        {kPervolt, "orvane-pervolt", "orvane-pervolt", false},
        {kInstall, longName, longName, true},
        {kPervolt, longName, longName, true},
        {kInstall, tooLong, "install", false},
        {kPervolt, tooLong, "pervolt", false},
    };
    for (const auto& c : cases) {
        const fs::path folder = links.Path() / std::to_string(&c - cases);
        fs::create_directory(folder);
        const fs::path link = folder / c.name;
        fs::create_symlink(c.program, link);
        const auto run = RunPiped({link.string(), "--help"});
        EXPECT_EQ(run.status, 0) << c.name;
        const std::string usage = "Usage: " + c.shown + (c.program == kPervolt ? " FILENAME\n" : "\n");
        EXPECT_EQ(run.output.substr(0, usage.size()), usage) << run.output;
        const std::string versionLine = c.wrapped ? "  " + c.shown + " --version\n        the version\n"
                                                  : "  " + c.shown + " --version ";
        EXPECT_NE(run.output.find(versionLine), std::string::npos) << run.output;
        const std::string last = "\nReport faults to <" ORVANE_FAULT_REPORTS ">.\n";
        ASSERT_GE(run.output.size(), last.size());
        EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last) << run.output;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 80u) << c.name << ": " << line;
        }
        const auto version = RunPiped({link.string(), "--version"});
        EXPECT_EQ(version.output.substr(0, version.output.find('\n') + 1), c.shown + " (orvane) " ORVANE_VERSION "\n");
    }
}

TEST(StandardOptions, ATextThatCannotBeWrittenIsSaidSoWithAFailingStatus) {
    for (const auto& [program, name] : {std::pair{kInstall, "installer"}, std::pair{kPervolt, "pervolt"}}) {
        for (const std::string option : {"--help", "--version"}) {
            const auto run = RunCommand(ShellQuoted(program) + " " + option + " 2>&1 >/dev/full");
            EXPECT_NE(run.status, 0) << name << ' ' << option;
            EXPECT_EQ(run.output, std::string(name) + ": write error: No space left on device\n");
        }
    }
}

TEST(StandardOptions, OnlyTheWholeOneArgumentCounts) {
    const TemporaryDirectory directory;
    const auto run = [&](std::vector<std::string> argv) {
        test_support::PipedRunOptions options;
        options.cwd = directory.Path().string();
        return RunPiped(argv, options);
    };
    // A file named --version is installed when named ./--version, and left alone
    // when the option is asked for.
    WriteFile(directory.Path() / "--version", "news\r\n");
    EXPECT_EQ(run({kPervolt, "--version"}).output.find("pervolt (orvane) " ORVANE_VERSION "\n"), 0u);
    EXPECT_EQ(ListDirectory(directory.Path()), std::vector<std::string>{"--version"});
    const auto renamed = run({kPervolt, "./--version"});
    EXPECT_EQ(renamed.status, 0) << renamed.output;
    EXPECT_NE(renamed.output.find("Renaming ./--version"), std::string::npos) << renamed.output;
    EXPECT_EQ(ListDirectory(directory.Path()), std::vector<std::string>{kNewsFileName});
    EXPECT_EQ(ReadFile(directory.Path() / kNewsFileName), "news\r\n");

    // Beside another argument, or spelled otherwise, it is an argument like any.
    const struct {
        std::vector<std::string> argv;
        int status;
        std::string shown;
    } cases[] = {
        {{kPervolt, "--help", "x"}, 0, "PERVOLT {Filename} "},
        {{kPervolt, "--help "}, 0, "Ansi File Not Found"},
        {{kPervolt, "-h"}, 0, "Ansi File Not Found"},
        {{kPervolt, "--HELP"}, 0, "Ansi File Not Found"},
        {{kInstall, "--help", "x"}, 100, "Runtime error 100 at 0010:0001.\r\n"},
        {{kInstall, "--version="}, 100, "Border Color"},
    };
    for (const auto& c : cases) {
        const auto result = run(c.argv);
        EXPECT_EQ(result.status, c.status) << c.argv[1] << ' ' << result.output;
        EXPECT_NE(result.output.find(c.shown), std::string::npos) << c.argv[1] << ' ' << result.output;
        EXPECT_EQ(result.output.find("Usage:"), std::string::npos) << result.output;
    }
}

}  // namespace

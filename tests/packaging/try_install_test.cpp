// scripts/try-install as a newcomer runs it: it says it is building and shows the
// build, starts the installer in a scratch directory, and removes that directory
// again when nothing was written there, however the run ended.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "installer_runs.h"
#include "pty_terminal.h"
#include "temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ListDirectory;
using test_support::ReadFile;
using test_support::TemporaryDirectory;

// The script with its scratch directories made under `scratchParent`, building in
// a tree of this test's own, up to the installer's first prompt.
pty_terminal::Session StartAtFirstPrompt(const TemporaryDirectory& scratchParent) {
    pty_terminal::Options options;
    options.argv = {"/bin/bash", TRY_INSTALL_SCRIPT};
    options.env = {"TMPDIR=" + scratchParent.Path().string(), "ORVANE_TRY_INSTALL_BUILD=" TRY_INSTALL_BUILD};
    auto session = pty_terminal::Session::Start(options);
    // The first run builds the programs.
    const auto atPrompt = [](const pty_terminal::Session& s) { return installer_runs::AtPrompt(s, 0); };
    EXPECT_TRUE(session.WaitUntil(atPrompt, 600s)) << session.Output();
    EXPECT_NE(session.Output().find("Building the programs in " TRY_INSTALL_BUILD), std::string::npos)
        << session.Output();
    return session;
}

TEST(TryInstall, AScratchDirectoryWithNothingWrittenIsRemoved) {
    const struct {
        const char* how;
        void (*end)(pty_terminal::Session&);
        int status;
    } cases[] = {
        {"Ctrl-C at the prompt", [](pty_terminal::Session& s) { s.Send("\x03"); }, 255},
        {"the terminal hung up", [](pty_terminal::Session& s) { s.CloseTerminal(); }, 128 + SIGHUP},
    };
    for (const auto& c : cases) {
        const TemporaryDirectory scratchParent;
        auto session = StartAtFirstPrompt(scratchParent);
        ASSERT_EQ(ListDirectory(scratchParent.Path()).size(), 1u) << "the scratch directory while it runs";
        c.end(session);
        EXPECT_EQ(session.WaitExit(30s), c.status) << c.how << '\n' << session.Output();
        EXPECT_EQ(ListDirectory(scratchParent.Path()), std::vector<std::string>{}) << c.how;
    }
}

TEST(TryInstall, AScratchDirectoryWithTheSettingsFileStaysAndIsNamed) {
    const TemporaryDirectory scratchParent;
    auto session = StartAtFirstPrompt(scratchParent);
    session.Send(installer_runs::kExampleKeys);
    EXPECT_EQ(session.WaitExit(30s), 0) << session.Output();
    const auto scratch = ListDirectory(scratchParent.Path());
    ASSERT_EQ(scratch.size(), 1u);
    const fs::path file = scratchParent.Path() / scratch[0] / "TALVN.CFG";
    EXPECT_EQ(ReadFile(file), installer_runs::kExampleFile);
    EXPECT_TRUE(session.WaitForText("The settings file is " + file.string())) << session.ScreenText();
}

}  // namespace

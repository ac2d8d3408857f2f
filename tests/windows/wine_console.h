// Running the Windows programs under Wine in a real pseudo-terminal, and reading
// their console back as the console itself holds it (characters and attributes),
// through the read_console helper.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <array>
#include <optional>
#include <string>

#include "pty_terminal.h"
#include "screen_diff.h"

namespace wine_test {

// A console's window as a program on it sees it.
struct ConsoleScreen {
    screen_test::Cells cells{};                          // characters as code page 437 bytes (0 where none)
    std::array<char16_t, console::kCellCount> glyphs{};  // the characters as the console holds them
    int cursorColumn = 0, cursorRow = 0;                 // 1-based, relative to the window
    std::string error;                                   // what went wrong reading it, if anything

    std::string RowText(int y) const;  // UTF-8, trailing blanks dropped
};

// The Wine of one test run: a fresh prefix and one persistent wineserver from the
// first test to the last. Where the tests run as root, Wine runs without the power
// to override file permissions, so that read-only files are read-only to it.
class WineEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

// A new empty directory of this run, for one test's files.
std::string FreshDirectory();

// A new empty directory on another file system than FreshDirectory's, or "" where
// the machine has none at hand.
std::string FreshDirectoryElsewhere();

// Why a test that needs file permissions to hold cannot run here, if it cannot.
std::optional<std::string> PermissionsUnavailable();

// Why the Windows programs cannot run under this Wine at all, if they cannot.
std::optional<std::string> ProgramsUnavailable();

// The fixtures of every test of the programs: each is skipped, saying why, where
// the programs cannot run under this Wine (a 32-bit build without wine32), so that
// none passes without having run.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = ProgramsUnavailable()) GTEST_SKIP() << *why;
    }
};
template <typename P>
class ProgramTestWithParam : public ProgramTest, public ::testing::WithParamInterface<P> {};

// "Z:\..." for an absolute Unix path.
std::string WindowsPath(const std::string& unixPath);

// A file held open under Wine by the file_fixture helper while the object lives,
// as another Windows program holds it: with the sharing it grants (letters r read,
// w write, d delete; "-" for none) and, if `locked`, an exclusive lock on the
// whole file.
class HeldFile {
public:
    HeldFile(const std::string& path, const std::string& sharing, bool locked = false);
    ~HeldFile();  // lets go
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // What the helper said instead of "held", if the file is not held.
    const std::string& Error() const { return error_; }
    // Lets go of the file and waits for the helper to end.
    void LetGo();

private:
    // Starts the helper; returns its first line.
    std::string Start(const std::string& command);

    pid_t pid_ = -1;
    int input_ = -1;
    std::string error_;
};

// Delivers a Ctrl-C to the running Windows program `exeName` ("install.exe") as Wine
// delivers one to a program whose input is no console: a SIGINT to its process,
// which Wine turns into the Ctrl-C event, handled on a thread of its own. Returns
// once that thread has come and gone (the handler has run) or the program has
// ended; false where no such program runs.
bool DeliverCtrlC(const std::string& exeName);

// A file's attributes as a Windows program sees them, or nullopt where it cannot.
std::optional<unsigned long> WindowsAttributes(const std::string& path);
// Gives a file the attributes named by `letters` (h hidden, s system, r read-only).
bool SetWindowsAttributes(const std::string& path, const std::string& letters);

// One program run in a pseudo-terminal of 80 x 25, started on its console by the
// read_console helper, which records the console's screen when the program ends.
class ProgramRun {
public:
    // `commandLine` is the Windows command line, the program's name first, exactly
    // as the program gets it; `directory` is its current directory. `shellPrefix`,
    // if given, is shell text before the program's start: a command and "|" that
    // feeds its standard input, or the limits it runs under ("ulimit -f 1;");
    // `outputFile`, if given, takes its standard output instead of the console.
    ProgramRun(const std::string& directory, const std::string& commandLine,
               const std::string& shellPrefix = "", const std::string& outputFile = "");
    ~ProgramRun();

    pty_terminal::Session& Terminal() { return session_; }
    // Waits for the text in the pseudo-terminal, where Wine shows the console.
    bool WaitForText(const std::string& utf8);
    std::optional<int> WaitExit();
    // The screen of the running program `exeName` ("install.exe").
    ConsoleScreen CurrentScreen(const std::string& exeName) const;
    // The screen as the program left it; valid once WaitExit returned.
    ConsoleScreen FinalScreen() const;

private:
    std::string screenFile_;
    pty_terminal::Session session_;
};

}  // namespace wine_test

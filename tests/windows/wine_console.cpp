#include "wine_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "pc_glyphs.h"
#include "shell_command.h"
#include "temporary_directory.h"

namespace wine_test {
namespace {

using namespace std::chrono_literals;
using test_support::CommandResult;
using test_support::RunCommand;
using test_support::ShellQuoted;

// Wine's first start in a fresh prefix, and a program's start on a loaded
// machine, can take a long time.
constexpr auto kStartTimeout = 120s;
// Bounds both the wait for a program's end and, in DeliverCtrlC, the wait for the signal to be
// dealt with.
constexpr auto kExitTimeout = 120s;

struct Suite {
    std::string root;       // the run's temporary directory: prefix, screen files
    // Once first asked for: a directory on another file system, or "" where the
    // machine has none at hand.
    std::optional<std::string> elsewhere;
    std::optional<std::string> permissionsUnavailable;
    std::optional<std::string> programsUnavailable;
    std::string dropOverride;  // the command prefix that takes root's override away, or ""
    // Numbers the screen files, so that two runs in one process never share one.
    int runs = 0;
    int directories = 0;
};

Suite suite;

// Gives the command's exit status, or -1 when it did not exit normally, for example when a signal
// ended it.
int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Wine's launcher, which every "wine PROGRAM" goes through, now and then fails to
// start a program that starts the next time, and says so on standard output
// ("Application could not be started, or no application associated with the
// specified file. ShellExecuteEx failed: Internal error."). Such a run never reached
// the helper, let alone the program under test, so it is made again, a few times at
// most.
constexpr std::string_view kLauncherFailed = "ShellExecuteEx failed";
constexpr int kLaunchAttempts = 3;

bool LauncherFailed(std::string_view output) { return output.find(kLauncherFailed) != std::string_view::npos; }

void ReportLauncherFailure(const std::string& what, int attempt) {
    std::printf("[ WINE     ] Wine's launcher did not start %s (attempt %d of %d)\n", what.c_str(), attempt,
                kLaunchAttempts);
}

// Runs a shell command that starts one Windows program and ends with it.
CommandResult RunWindowsProgram(const std::string& command) {
    for (int attempt = 1;; ++attempt) {
        CommandResult result = RunCommand(command);
        if (!LauncherFailed(result.output) || attempt == kLaunchAttempts) return result;
        ReportLauncherFailure(command, attempt);
    }
}

// Code page 437 bytes by the glyph a PC shows for them (UTF-8, from pc_glyphs.h, not
// from the console's own table): a wrong glyph reads back as another byte.
const std::map<std::string, std::uint8_t>& BytesByGlyph() {
    static const std::map<std::string, std::uint8_t> bytes = [] {
        std::map<std::string, std::uint8_t> map;
        // Counts down so that where two bytes share a glyph the lower one is stored last and wins.
        // 0x00 and 0xFF are not entered.
        for (int b = 0xFE; b >= 0x01; --b) {
            map[std::string(pc_screen::Glyph(static_cast<std::uint8_t>(b)))] = static_cast<std::uint8_t>(b);
        }
        // Set after the loop so that a blank reads back as 0x20 whatever other byte shows as a
        // space.
        map[" "] = 0x20;
        return map;
    }();
    return bytes;
}

// Reads read_console's description of a screen (see read_console.cpp).
ConsoleScreen ParseScreen(const std::string& text) {
    ConsoleScreen screen;
    // DescribeScreen gives empty text when the console cannot be read, so this is reported as an
    // error and not as a blank screen.
    if (text.empty()) {
        screen.error = "no screen was recorded";
        return screen;
    }
    std::istringstream in(text);
    std::string word;
    int left = 0, top = 0, right = 0, bottom = 0, x = 0, y = 0;
    in >> word >> left >> top >> right >> bottom;
    if (word != "window") {
        screen.error = "not a screen: " + text.substr(0, 200);
        return screen;
    }
    in >> word >> x >> y;
    // Turns the 0-based buffer position into a 1-based one within the window: with the window's
    // top at 10, a cursor at buffer row 12 is on row 3.
    screen.cursorColumn = x - left + 1;
    screen.cursorRow = y - top + 1;
    // Cells that a window smaller than the expected screen does not cover keep byte 0 and
    // attribute 0, so they differ from a real blank.
    screen.cells.fill({0, 0});
    const int columns = right - left + 1;
    for (int row = 0; row <= bottom - top; ++row) {
        int number = 0;
        in >> word >> number;
        for (int column = 0; column < columns; ++column) {
            std::string cell;
            in >> cell;
            // The skip comes after the cell has been read: a window larger than the grid must
            // still have its extra cells consumed, or the next row would start in the middle of
            // this one.
            if (row >= console::kRows || column >= console::kColumns) continue;
            // A cell such as 0041/1F splits at fixed places: four digits of character, the slash
            // at index 4, then two digits of attribute.
            auto glyph = static_cast<char16_t>(std::stoul(cell.substr(0, 4), nullptr, 16));
            auto attribute = static_cast<std::uint8_t>(std::stoul(cell.substr(5, 2), nullptr, 16));
            std::string utf8;
            console::AppendUtf8(utf8, glyph);
            auto byte = BytesByGlyph().find(utf8);
            const int index = row * console::kColumns + column;
            screen.glyphs[index] = glyph;
            // Byte 0 marks a glyph outside the table; the character itself is still kept in
            // glyphs, which RowText uses.
            screen.cells[index] = {byte != BytesByGlyph().end() ? byte->second : std::uint8_t{0}, attribute};
        }
    }
    if (!in) screen.error = "a cut-short screen";
    return screen;
}

}  // namespace

// Takes a 1-based row, as the cursor fields do, and drops trailing blanks, so a row of spaces
// gives an empty string.
std::string ConsoleScreen::RowText(int y) const {
    std::string text;
    for (int x = 0; x < console::kColumns; ++x) {
        console::AppendUtf8(text, glyphs[(y - 1) * console::kColumns + x]);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void WineEnvironment::SetUp() {
    char pattern[] = "/tmp/orvane-wine-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    suite.root = pattern;
    std::filesystem::create_directory(suite.root + "/screens");
    std::filesystem::create_directory(suite.root + "/prefix");
    setenv("WINEPREFIX", (suite.root + "/prefix").c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);  // no offer to install .NET or a browser
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");

    if (geteuid() == 0) {
        if (Shell("setpriv --bounding-set -dac_override true >/dev/null 2>&1") == 0) {
            suite.dropOverride = "setpriv --bounding-set -dac_override ";
        } else {
            suite.permissionsUnavailable =
                "running as root, and setpriv cannot take away the override of file permissions";
        }
    }
    // Wine opens files in its server: the server needs the same limits as the programs.
    ASSERT_EQ(Shell(suite.dropOverride + "wineserver -p"), 0);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Shell(suite.dropOverride + "wineboot -i >/dev/null 2>&1"), 0);
    // A crash must end the program with its status, not wait in a debugger.
    Shell(suite.dropOverride +
          "wine reg delete 'HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug' /v Debugger /f "
          ">/dev/null 2>&1");
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    std::printf("[ WINE     ] prefix %s ready in %lld s\n", suite.root.c_str(),
                static_cast<long long>(seconds.count()));
    // A 32-bit build needs Wine's 32-bit half (wine32), which a machine may lack.
    // Wine's own exit status does not tell (it may end with 0 having run nothing):
    // the program's words do.
    if (RunWindowsProgram("wine " + ShellQuoted(WINDOWS_INSTALL_PROGRAM) + " --version 2>/dev/null")
            .output.find("(orvane)") == std::string::npos) {
        suite.programsUnavailable = std::string("the Windows programs do not start under this Wine (a 32-bit build "
                                                "needs wine32): ") + WINDOWS_INSTALL_PROGRAM;
        std::printf("[ WINE     ] %s\n", suite.programsUnavailable->c_str());
    }
}

void WineEnvironment::TearDown() {
    // The server was started with -p and so stays without clients; it has to be stopped here,
    // before its prefix is deleted.
    Shell("wineserver -k >/dev/null 2>&1");
    // With an error code, remove_all reports failure without throwing, so a leftover file does not
    // break the teardown.
    std::error_code ignored;
    std::filesystem::remove_all(suite.root, ignored);
    if (suite.elsewhere && !suite.elsewhere->empty()) std::filesystem::remove_all(*suite.elsewhere, ignored);
}

// The counter is raised before use, so the first directory is files/1 and no two calls share one.
// FreshDirectoryElsewhere draws on the same counter.
std::string FreshDirectory() {
    std::string path = suite.root + "/files/" + std::to_string(++suite.directories);
    std::filesystem::create_directories(path);
    return path;
}

namespace {

// A directory of this run in /dev/shm if that is another file system than the
// run's own, else "".
std::string MakeDirectoryElsewhere() {
    struct stat here {
    }, there{};
    char pattern[] = "/dev/shm/orvane-wine-XXXXXX";
    if (::stat(suite.root.c_str(), &here) != 0 || mkdtemp(pattern) == nullptr) return "";
    // Different device numbers mean different file systems. Where they are equal the directory
    // just made is of no use and is removed again.
    if (::stat(pattern, &there) != 0 || there.st_dev == here.st_dev) {
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
        return "";
    }
    return pattern;
}

}  // namespace

std::string FreshDirectoryElsewhere() {
    // The search runs once: an unset optional means not yet tried, while an empty string records
    // that there is none.
    if (!suite.elsewhere) suite.elsewhere = MakeDirectoryElsewhere();
    if (suite.elsewhere->empty()) return "";
    std::string path = *suite.elsewhere + "/" + std::to_string(++suite.directories);
    std::filesystem::create_directories(path);
    return path;
}

std::optional<std::string> PermissionsUnavailable() { return suite.permissionsUnavailable; }

std::optional<std::string> ProgramsUnavailable() { return suite.programsUnavailable; }

// Expects an absolute Unix path, since Wine maps drive Z: to the root directory: /tmp/a becomes
// Z:\tmp\a.
std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
}

namespace {

std::string FixtureCommand(const std::string& arguments) {
    return suite.dropOverride + "wine " + ShellQuoted(FILE_FIXTURE_PROGRAM) + " " + arguments;
}

}  // namespace

HeldFile::HeldFile(const std::string& path, const std::string& sharing, bool locked) {
    const std::string command = "exec " + FixtureCommand("hold " + ShellQuoted(WindowsPath(path)) + " " +
                                                         ShellQuoted(sharing) + (locked ? " lock" : "")) +
                                " 2>/dev/null";
    for (int attempt = 1;; ++attempt) {
        const std::string line = Start(command);
        if (line == "held\n") return;
        if (!LauncherFailed(line) || attempt == kLaunchAttempts) {
            error_ = line.empty() ? "the helper said nothing" : line;
            return;
        }
        ReportLauncherFailure("the file fixture", attempt);
        LetGo();
    }
}

std::string HeldFile::Start(const std::string& command) {
    int toHelper[2], fromHelper[2];
    if (::pipe2(toHelper, O_CLOEXEC) != 0) return "no pipe";
    if (::pipe2(fromHelper, O_CLOEXEC) != 0) {
        ::close(toHelper[0]);
        ::close(toHelper[1]);
        return "no pipe";
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(toHelper[0], 0);
        ::dup2(fromHelper[1], 1);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(toHelper[0]);
    ::close(fromHelper[1]);
    input_ = toHelper[1];
    // Its first line, "held" or why not; Wine may take long to start it.
    std::string line;
    const auto until = std::chrono::steady_clock::now() + kStartTimeout;
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd ready{fromHelper[0], POLLIN, 0};
        if (::poll(&ready, 1, 1000) <= 0) continue;
        char chunk[256];
        const ssize_t got = ::read(fromHelper[0], chunk, sizeof chunk);
        if (got <= 0) break;
        line.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fromHelper[0]);
    return line;
}

HeldFile::~HeldFile() { LetGo(); }

// The input is closed before the wait; the other way round, both processes would wait for each
// other. Exchanging the members for -1 makes a second call, such as the destructor's, do nothing.
void HeldFile::LetGo() {
    if (input_ >= 0) ::close(std::exchange(input_, -1));
    if (pid_ > 0) ::waitpid(std::exchange(pid_, -1), nullptr, 0);
}

namespace {

// The Unix process that runs the Windows program `exeName`: its first argument is
// the program's Windows path ("Z:\...\install.exe").
std::optional<pid_t> WineProcessOf(const std::string& exeName) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string first;
        // The entries of cmdline end in NUL bytes, so reading up to the first one gives just the
        // first argument.
        std::getline(in, first, '\0');
        // The backslash makes the whole file name match: install.exe does not match a path ending
        // in uninstall.exe.
        if (first.ends_with("\\" + exeName)) return static_cast<pid_t>(std::stol(pid));
    }
    return std::nullopt;
}

// How many threads the process runs; 0 once it is gone.
int ThreadsOf(pid_t pid) {
    std::error_code error;
    int threads = 0;
    for (std::filesystem::directory_iterator task("/proc/" + std::to_string(pid) + "/task", error), end;
         !error && task != end; task.increment(error)) {
        ++threads;
    }
    return threads;
}

}  // namespace

// Returns true once the process is gone or its thread count has risen above the starting count and
// come back, taken as the sign that the Ctrl-C was handled. From 3 threads, seeing 4 and then 3
// ends the wait. Without such a rise it returns false at the timeout.
bool DeliverCtrlC(const std::string& exeName) {
    const std::optional<pid_t> pid = WineProcessOf(exeName);
    if (!pid) return false;
    // Counted before the signal is sent, or a thread started by the signal could be part of the
    // baseline.
    const int before = ThreadsOf(*pid);
    if (::kill(*pid, SIGINT) != 0) return false;
    bool came = false;
    for (const auto until = std::chrono::steady_clock::now() + kExitTimeout; std::chrono::steady_clock::now() < until;) {
        const int threads = ThreadsOf(*pid);
        if (threads == 0 || (came && threads <= before)) return true;
        came = came || threads > before;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

std::optional<unsigned long> WindowsAttributes(const std::string& path) {
    const CommandResult result =
        RunWindowsProgram(FixtureCommand("attributes " + ShellQuoted(WindowsPath(path))) + " 2>/dev/null");
    if (result.status != 0 || !result.output.starts_with("0x")) return std::nullopt;
    return std::stoul(result.output, nullptr, 16);
}

bool SetWindowsAttributes(const std::string& path, const std::string& letters) {
    return RunWindowsProgram(FixtureCommand("set-attributes " + ShellQuoted(WindowsPath(path)) + " " + ShellQuoted(letters)) +
                             " 2>/dev/null")
               .status == 0;
}

namespace {

pty_terminal::Session StartRun(const std::string& directory, const std::string& commandLine,
                               const std::string& shellPrefix, const std::string& outputFile,
                               const std::string& screenFile) {
    pty_terminal::Options options;
    // Raw before Wine starts, so that keys typed early are not cooked by the terminal.
    options.argv = {"/bin/sh", "-c",
                    "stty -icanon -echo -ixon -icrnl -iexten && " + shellPrefix + " exec " +
                        suite.dropOverride + "wine " + ShellQuoted(READ_CONSOLE_PROGRAM) + " --run " +
                        ShellQuoted(WindowsPath(screenFile)) +
                        (outputFile.empty() ? "" : " >" + ShellQuoted(outputFile))};
    options.cwd = directory;
    options.env = {"READ_CONSOLE_COMMAND=" + commandLine};
    return pty_terminal::Session::Start(options);
}

// A run the launcher did not start is started again; the test goes on once
// read_console runs, which it tells by creating SCREEN_FILE.started.
pty_terminal::Session StartedRun(const std::string& directory, const std::string& commandLine,
                                 const std::string& shellPrefix, const std::string& outputFile,
                                 const std::string& screenFile) {
    const std::string started = screenFile + ".started";
    for (int attempt = 1;; ++attempt) {
        pty_terminal::Session session = StartRun(directory, commandLine, shellPrefix, outputFile, screenFile);
        bool launcherFailed = false;
        for (const auto until = std::chrono::steady_clock::now() + kStartTimeout;
             std::chrono::steady_clock::now() < until;) {
            if (std::filesystem::exists(started)) return session;
            launcherFailed = session.WaitForText(kLauncherFailed, 20ms);
            if (launcherFailed) break;
            if (session.WaitExit(0ms)) {
                // Ended: started after all, or refused, its words in the output file
                // where the output goes to one.
                if (std::filesystem::exists(started)) return session;
                std::ifstream output(outputFile, std::ios::binary);
                launcherFailed = LauncherFailed(std::string(std::istreambuf_iterator<char>(output), {}));
                break;
            }
        }
        // Not started for another cause: the test's own waits report it.
        if (!launcherFailed || attempt == kLaunchAttempts) return session;
        ReportLauncherFailure("read_console", attempt);
        // Whatever feeds its input goes too, so that it takes nothing meant for the next run.
        ::kill(-session.Pid(), SIGKILL);
        session.WaitExit(kExitTimeout);
    }
}

}  // namespace

ProgramRun::ProgramRun(const std::string& directory, const std::string& commandLine,
                       const std::string& shellPrefix, const std::string& outputFile)
    : screenFile_(suite.root + "/screens/" + std::to_string(++suite.runs) + ".txt"),
      session_(StartedRun(directory, commandLine, shellPrefix, outputFile, screenFile_)) {}

ProgramRun::~ProgramRun() {
    // A zero timeout only asks whether the program has ended already; a run that was waited for
    // needs no Ctrl-C.
    if (session_.WaitExit(0ms)) return;
    // A test that failed half-way: end the program so the next one has the console to itself.
    session_.Send("\x03");
    session_.WaitExit(10s);
}

// Uses the start timeout because the first text a test waits for may include Wine's own start.
bool ProgramRun::WaitForText(const std::string& utf8) { return session_.WaitForText(utf8, kStartTimeout); }

std::optional<int> ProgramRun::WaitExit() { return session_.WaitExit(kExitTimeout); }

ConsoleScreen ProgramRun::CurrentScreen(const std::string& exeName) const {
    return ParseScreen(
        RunWindowsProgram("wine " + ShellQuoted(READ_CONSOLE_PROGRAM) + " " + exeName + " </dev/null 2>/dev/null").output);
}

// Call it after the program has ended, since read_console writes the file only then.
ConsoleScreen ProgramRun::FinalScreen() const { return ParseScreen(test_support::ReadFile(screenFile_)); }

}  // namespace wine_test

// Runs a real program in a real pseudo-terminal and reads its screen back
// through libvterm, so end-to-end tests see what an operator would see.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_modes.h"
#include "terminal_screen.h"

namespace pty_terminal {

using namespace std::chrono_literals;

struct Options {
    std::vector<std::string> argv;  // argv[0] is a path; run with execve (no shell, no PATH search)
    std::string cwd;                // empty: inherit
    int rows = 25, columns = 80;
    // NAME=VALUE adds or overrides a variable of the inherited environment;
    // a bare NAME removes it. TERM=xterm-256color and no COLORTERM or ORVANE_BCE
    // unless overridden here.
    std::vector<std::string> env;
    // The terminal's own character set: what it draws for the bytes it gets, as the
    // UTF-8 the emulator is fed (for example cp437_terminal::AsCp437Terminal). Empty:
    // a UTF-8 terminal. Output() keeps the bytes as sent.
    std::function<std::string(std::string_view)> terminalCharset = nullptr;
    Quirks quirks{};  // how the terminal differs from libvterm's own ways
};

// One program in one pseudo-terminal. Destruction kills and reaps the
// program if it still runs and closes every descriptor.
class Session {
public:
    // Opens a pty of the given size, makes it the controlling terminal of a
    // new session and runs the program there. Throws std::runtime_error if
    // the pty cannot be set up or the program cannot be executed.
    static Session Start(const Options& options);

    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;
    ~Session();

    // Writes to the program's input; keeps reading its output meanwhile so a
    // program that echoes cannot deadlock us. Throws if the input stays full.
    void Send(std::string_view bytes);

    // Feeds output into the emulator until `done` holds or `timeout` passes.
    bool WaitUntil(const std::function<bool(const Session&)>& done,
                   std::chrono::milliseconds timeout = 10s);
    // The text on any one row of the screen.
    bool WaitForText(std::string_view utf8, std::chrono::milliseconds timeout = 10s);
    // Feeds output until none arrives for `quiet` (or `limit` passes).
    void Settle(std::chrono::milliseconds quiet = 200ms, std::chrono::milliseconds limit = 10s);
    // Exit status, or 128 + signal number; nullopt if still running at the
    // timeout. Once it returns a status, every byte the program wrote before
    // ending has been fed to the emulator.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout = 10s);

    // The emulator's screen, fed everything read so far; the calls below are its.
    const Screen& Shown() const;
    CellView Cell(int column, int row) const;  // 1-based; throws std::out_of_range
    std::string RowText(int row) const;        // UTF-8, empty cells as blanks, full width
    std::string ScreenText() const;            // every row, each ended by '\n'
    int CursorColumn() const;                  // 1-based
    int CursorRow() const;                     // 1-based
    bool CursorVisible() const;
    int Rows() const;
    int Columns() const;
    int BellCount() const;                     // BEL characters the emulator acted on

    const std::string& Output() const;  // every byte the program wrote

    // Sets the pty's window size (the kernel sends SIGWINCH to the
    // foreground process group) and resizes the emulator.
    void Resize(int rows, int columns);
    // Closes the master side: the kernel hangs up the program's terminal
    // (SIGHUP). Screen contents stay readable; nothing more is read.
    void CloseTerminal();
    void Signal(int signal_number);
    pid_t Pid() const;

    // A terminal that takes no more output, two ways. SuspendOutput(true) stops the
    // pty's output as flow control does (tcflow TCOOFF): a write blocks at once;
    // false starts it again. StopReading() fills what the pty holds and reads no more,
    // as when nobody reads the terminal, until ResumeReading(); meanwhile the waits
    // above only sleep, and WaitExit leaves draining the output to ResumeReading.
    void SuspendOutput(bool suspended);
    void StopReading();
    void ResumeReading();

    // The pty's line settings now, read through the harness's own descriptor of the
    // terminal, which stays open after the program ended. Throws std::logic_error
    // after CloseTerminal.
    TerminalModes TerminalSettings() const;
    // The same, read just before the program was started.
    const TerminalModes& InitialTerminalSettings() const;

    struct Impl;

private:
    explicit Session(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace pty_terminal

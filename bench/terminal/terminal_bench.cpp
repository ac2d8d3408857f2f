// What drawing costs on a terminal: bytes sent and write calls for a full repaint
// of a varied 80 x 25 screen and for a typical text write, against the least that
// can draw them. Figures are printed; nothing is asserted.
//
// The renderer's figures come from its bytes directly; the least is priced by the
// cost model in bench/support from what libvterm shows, not by the renderer's own
// functions, so that a renderer that sends more never raises its own bound. The
// write calls are counted on the real path: this process runs the console with its
// standard output on a pseudo-terminal, and every write(2) the console makes goes
// through __wrap_write.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "console/console.h"
#include "console/screen_model.h"
#include "least_bytes.h"
#include "shown_screen.h"
#include "terminal_renderer.h"

namespace {

std::size_t writeCalls = 0;
std::size_t bytesWritten = 0;

}  // namespace

extern "C" ssize_t __real_write(int fd, const void* bytes, std::size_t count);

extern "C" ssize_t __wrap_write(int fd, const void* bytes, std::size_t count) {
    if (fd == STDOUT_FILENO) {
        ++writeCalls;
        bytesWritten += count;
    }
    return __real_write(fd, bytes, count);
}

namespace {

using console::Attribute;
using console::Cell;
using console::kCellCount;
using console::kColumns;
using console::kRows;
using console::ScreenModel;
namespace renderer = console::terminal_renderer;

// A full screen of short colored runs: words, box lines and shades in all colors.
ScreenModel VariedScreen() {
    ScreenModel model;
    model.foregroundSet = model.backgroundSet = true;  // in the PC's colors throughout
    std::mt19937 random(1989);
    std::uniform_int_distribution<int> color(0, 127), run(1, 8), character(0x21, 0xFE);
    Attribute attribute = 0x07;
    int left = 0;
    for (Cell& cell : model.cells) {
        if (left-- == 0) {
            attribute = static_cast<Attribute>(color(random));
            left = run(random);
        }
        cell = Cell{static_cast<std::uint8_t>(left % 5 == 0 ? ' ' : character(random)), attribute};
    }
    return model;
}

// Feeds `bytes` to `terminal`, which showed `shown`; returns the least bytes that
// draw what it shows now over `shown`, from the pen and cursor it had, and leaves
// `shown` as it shows now.
std::size_t Least(bench::Emulator& terminal, bench::Screen& shown, std::string_view bytes) {
    bench::Drawer drawer{terminal.CurrentPen(), shown.cursorX, shown.cursorY};
    terminal.Feed(bytes);
    bench::Screen now = terminal.Snapshot();
    std::size_t least = bench::LeastBytes(drawer, shown, now);
    shown = std::move(now);
    return least;
}

constexpr std::string_view kText = "Subject Color \xB3 \xDB\xB2\xB1\xB0 ok";  // 20 characters
constexpr int kTextColumn = 24, kTextRow = 8;                                 // 1-based

// What the renderer sends, fed to a terminal emulator, priced against the least
// bytes that change what the emulator showed before into what it shows after
// (bench/support): a full repaint from the start, then a text write over it, from
// the pen and cursor the repaint left, which the renderer knows.
void Renderer(bool trueColor) {
    const char* colors = trueColor ? "24-bit:" : "16-color:";
    ScreenModel model = VariedScreen();
    renderer::TerminalView view =
        renderer::NewView(kColumns, kRows, {trueColor ? console::ColorDepth::Direct : console::ColorDepth::Ansi16});
    bench::Emulator terminal;
    bench::Screen shown = terminal.Snapshot();
    std::string bytes;
    renderer::AppendUpdate(view, model, bytes);
    std::size_t least = Least(terminal, shown, bytes);
    std::printf("  full repaint, %-9s %6zu bytes; least %zu, bound 1.2x = %zu (ratio %.3f)\n", colors,
                bytes.size(), least, least * 12 / 10, double(bytes.size()) / double(least));
    std::printf("| full repaint of a varied 80 x 25 screen, %s | %zu bytes | least %zu | %.3fx | within 1.2x |\n",
                trueColor ? "24-bit" : "16 colors", bytes.size(), least, double(bytes.size()) / double(least));

    console::ModelMoveCursor(model, kTextColumn, kTextRow);
    model.attribute = 0x1E;
    console::ModelWriteText(model, kText);
    bytes.clear();
    renderer::AppendUpdate(view, model, bytes);
    least = Least(terminal, shown, bytes);
    std::size_t glyphs = 0;
    for (std::size_t i = 0; i < kText.size(); ++i)
        glyphs += shown.At(kTextColumn - 1 + static_cast<int>(i), kTextRow - 1).text.size();
    std::printf("  20-character WriteText, %-9s %3zu bytes; least %zu, of which glyphs %zu\n", colors,
                bytes.size(), least, glyphs);
    std::printf("| 20-character `WriteText` in one color, %s | %zu bytes | least %zu | %.3fx | the least |\n",
                trueColor ? "24-bit" : "16 colors", bytes.size(), least, double(bytes.size()) / double(least));
}

// Opens a pseudo-terminal of 80 x 25 and makes it standard output; a thread reads
// and drops what the console sends.
bool StdoutOnPseudoTerminal() {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) return false;
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    ioctl(slave, TIOCSWINSZ, &size);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    std::thread([master] {
        char buffer[4096];
        while (read(master, buffer, sizeof buffer) > 0) {
        }
    }).detach();
    return true;
}

struct Step {
    std::size_t writes, bytes;
};

Step Since(const Step& before) { return {writeCalls - before.writes, bytesWritten - before.bytes}; }
Step Now() { return {writeCalls, bytesWritten}; }

}  // namespace

int main() {
    std::printf("terminal renderer (bytes only):\n");
    Renderer(false);
    Renderer(true);
    std::fflush(stdout);

    int report = dup(STDOUT_FILENO);
    // The 16 colors, erased in the background, whatever terminal runs the benchmark.
    setenv("TERM", "xterm", 1);
    unsetenv("COLORTERM");
    unsetenv("ORVANE_BCE");
    if (!StdoutOnPseudoTerminal()) {
        std::printf("no pseudo-terminal: write calls not measured\n");
        return 0;
    }
    console::StartConsole(console::Keyboard::None);

    // The colors set first, as the installer does: the cells are drawn in the PC's
    // colors from the start, not in the terminal's own.
    console::SetForeground(7);
    console::SetBackground(0);
    Step start = Now();
    ScreenModel varied = VariedScreen();
    for (int i = 0; i < kCellCount; ++i) {
        console::PutCell(static_cast<std::uint8_t>(i % kColumns + 1), static_cast<std::uint8_t>(i / kColumns + 1),
                         varied.cells[i]);
    }
    console::Pause(0);
    Step repaint = Since(start);

    start = Now();
    console::MoveCursor(kTextColumn, kTextRow);
    console::SetForeground(14);
    console::SetBackground(1);
    console::WriteText(kText);
    console::Pause(0);
    Step text = Since(start);

    start = Now();
    console::Beep(880, 1);
    Step beep = Since(start);

    start = Now();
    console::Pause(0);
    Step idle = Since(start);

    dprintf(report, "console on a pseudo-terminal (16 colors), target one write per wait:\n");
    dprintf(report, "  full repaint, then Pause:        %zu write(s), %zu bytes\n", repaint.writes, repaint.bytes);
    dprintf(report, "  20-character WriteText, Pause:   %zu write(s), %zu bytes\n", text.writes, text.bytes);
    dprintf(report, "  Beep (tone, pause, silence):     %zu write(s), %zu bytes\n", beep.writes, beep.bytes);
    dprintf(report, "  Pause with nothing new:          %zu write(s), %zu bytes\n", idle.writes, idle.bytes);
    close(report);
    console::EndProgram(0);
}

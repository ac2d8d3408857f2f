// Shows the screen model in a Windows console through the console's own calls: the
// cells with WriteConsoleOutputW, the cursor with SetConsoleCursorPosition. The
// console's attribute byte is the PC's (foreground bits 0-3, background 4-6, the
// blink bit shows as a bright background), so attributes go over unchanged, and
// characters go as the Unicode glyphs of code page 437.
//
// The screen stands at the top left of the console's window, clipped to it. Only
// the cells that changed since the console last got them are written, as the front
// buffer shared with the terminal's renderer tells them; each run of changed rows
// goes in one call.
#include <windows.h>

#include <algorithm>
#include <array>

#include "console/cp437.h"
#include "display.h"
#include "front_buffer.h"
#include "speaker.h"

namespace console::display {
namespace {

struct ConsoleScreen {
    bool open = false;
    bool gone = false;  // the console went away: nothing more is shown
    HANDLE out = INVALID_HANDLE_VALUE;
    WORD ownAttribute = 0x07;  // the console's colors for its own text
    OwnColors own;             // the start colors the front shows as the console's own
    SMALL_RECT window{};       // where the screen was drawn
    bool frontKnown = false;   // false: the next Present clears the window and draws all
    FrontBuffer front{};
    COORD cursor{-1, -1};
};

ConsoleScreen screen;

struct Visible {
    SMALL_RECT window;
    int columns, rows;  // of the screen's 80 x 25, those inside the window
};

bool ReadWindow(Visible& visible) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen.out, &info)) return false;
    visible.window = info.srWindow;
    visible.columns = std::clamp(info.srWindow.Right - info.srWindow.Left + 1, 0, kColumns);
    visible.rows = std::clamp(info.srWindow.Bottom - info.srWindow.Top + 1, 0, kRows);
    return true;
}

bool SameWindow(const SMALL_RECT& a, const SMALL_RECT& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

void ClearWindow(const SMALL_RECT& window) {
    const DWORD width = static_cast<DWORD>(window.Right - window.Left + 1);
    for (SHORT y = window.Top; y <= window.Bottom; ++y) {
        DWORD done = 0;
        COORD start{window.Left, y};
        FillConsoleOutputCharacterW(screen.out, L' ', width, start, &done);
        FillConsoleOutputAttribute(screen.out, screen.ownAttribute, width, start, &done);
    }
}

// A cell's attribute as the console shows it: the start colors, until the program
// sets a color, are the console's own (a light console stays light). The blink bit
// shows as a bright background either way.
WORD ConsoleAttribute(Attribute attribute) {
    WORD shown = attribute;
    const OwnColors own = ShownAsOwn(attribute, screen.own);
    if (own.foreground) shown = static_cast<WORD>((shown & ~0x0F) | (screen.ownAttribute & 0x0F));
    if (own.background) {
        shown = static_cast<WORD>((shown & 0x0F) | (screen.ownAttribute & 0xF0) | (attribute & 0x80));
    }
    return shown;
}

// Writes model rows [top, bottom], columns [left, right] (0-based).
bool WriteCells(const Visible& visible, const ScreenModel& model, int top, int bottom, int left, int right) {
    std::array<CHAR_INFO, kCellCount> buffer{};
    const int width = right - left + 1, height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const Cell& cell = model.cells[y * kColumns + x];
            CHAR_INFO& out = buffer[(y - top) * width + (x - left)];
            out.Char.UnicodeChar = static_cast<WCHAR>(Cp437Glyph(cell.character));
            out.Attributes = ConsoleAttribute(cell.attribute);
        }
    }
    SMALL_RECT region{
        static_cast<SHORT>(visible.window.Left + left), static_cast<SHORT>(visible.window.Top + top),
        static_cast<SHORT>(visible.window.Left + right), static_cast<SHORT>(visible.window.Top + bottom)};
    return WriteConsoleOutputW(screen.out, buffer.data(),
                               COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)}, COORD{0, 0},
                               &region) != 0;
}

// The changed columns of one row, none while left > right.
struct ChangedSpan {
    int left = kColumns, right = -1;
    bool Any() const { return left <= right; }
};

void PlaceCursor(const Visible& visible, int x, int y) {
    COORD at{static_cast<SHORT>(visible.window.Left + std::min(x, std::max(visible.columns - 1, 0))),
             static_cast<SHORT>(visible.window.Top + std::min(y, std::max(visible.rows - 1, 0)))};
    if (at.X == screen.cursor.X && at.Y == screen.cursor.Y) return;
    if (SetConsoleCursorPosition(screen.out, at)) screen.cursor = at;
}

void Update(const ScreenModel& model) {
    Visible visible{};
    if (!ReadWindow(visible)) {
        screen.gone = true;
        return;
    }
    // The program set its first color: the start colors are colors by number now.
    TakeOwnColors(screen.front, screen.own, model);
    if (!screen.frontKnown || !SameWindow(visible.window, screen.window)) {
        // A new or moved window: what it shows is not ours.
        ClearWindow(visible.window);
        screen.window = visible.window;
        screen.frontKnown = true;
        screen.cursor = COORD{-1, -1};
        if (visible.columns > 0 && visible.rows > 0 &&
            !WriteCells(visible, model, 0, visible.rows - 1, 0, visible.columns - 1)) {
            screen.gone = true;
            return;
        }
        // The console shows all of it now.
        TakeChanges(screen.front, model, visible.columns, visible.rows, [](int, int) {});
    }
    std::array<ChangedSpan, kRows> changed{};
    TakeChanges(screen.front, model, visible.columns, visible.rows, [&](int x, int y) {
        changed[y].left = std::min(changed[y].left, x);
        changed[y].right = std::max(changed[y].right, x);
    });
    // Consecutive changed rows go in one rectangle, as wide as their changes.
    for (int y = 0; y < visible.rows;) {
        if (!changed[y].Any()) {
            ++y;
            continue;
        }
        int bottom = y, left = changed[y].left, right = changed[y].right;
        while (bottom + 1 < visible.rows && changed[bottom + 1].Any()) {
            ++bottom;
            left = std::min(left, changed[bottom].left);
            right = std::max(right, changed[bottom].right);
        }
        if (!WriteCells(visible, model, y, bottom, left, right)) {
            screen.gone = true;
            return;
        }
        y = bottom + 1;
    }
    PlaceCursor(visible, model.CursorColumn() - 1, model.CursorRow() - 1);
}

// The console as the output in use; tones by the system's Beep through each pause.
class ConsoleOutput final : public Output {
public:
    ConsoleOutput() = default;
    explicit ConsoleOutput(const ScreenModel& model) : model_(&model) {}

    void Present() override {
        if (screen.open && !screen.gone) Update(*model_);
    }

    void Tone(unsigned hz) override {
        Present();
        speaker::Start(hz);
    }

    bool Pause(unsigned ms) override {
        speaker::SoundFor(ms);
        return true;
    }

    void Silence() override { speaker::Stop(); }

    void Close(int) override {
        Silence();
        CloseAtOnce();
    }

    void CloseAtOnce() override {
        if (!screen.open) return;
        screen.open = false;
        if (screen.gone) return;
        Update(*model_);
        if (screen.gone) return;
        // The console's own text goes on below the screen's content, in its own colors.
        Visible visible{};
        if (!ReadWindow(visible)) return;
        int below = LowestUsedRow(*model_, visible.columns, visible.rows) + 1;
        SetConsoleTextAttribute(screen.out, screen.ownAttribute);
        if (below < visible.rows) {
            SetConsoleCursorPosition(screen.out,
                                     COORD{visible.window.Left, static_cast<SHORT>(visible.window.Top + below)});
            return;
        }
        SetConsoleCursorPosition(
            screen.out, COORD{visible.window.Left, static_cast<SHORT>(visible.window.Top + visible.rows - 1)});
        DWORD written = 0;
        WriteConsoleW(screen.out, L"\n", 1, &written, nullptr);
    }

private:
    const ScreenModel* model_ = nullptr;
};

ConsoleOutput output;

}  // namespace

// Console cells carry Unicode: there is no encoding to choose.
Output* Open(const ScreenModel& model, Charset) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (out == INVALID_HANDLE_VALUE || out == nullptr || !GetConsoleMode(out, &mode) ||
        !GetConsoleScreenBufferInfo(out, &info)) {
        return nullptr;
    }
    screen = ConsoleScreen{};
    screen.open = true;
    screen.out = out;
    screen.ownAttribute = info.wAttributes;
    speaker::Open();
    output = ConsoleOutput(model);
    return &output;
}

}  // namespace console::display

// Line input with echo and the PC's editing keys.
#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "key_decoder.h"
#include "read_line.h"

namespace console {
namespace {

constexpr std::size_t kMaxLength = 126;

// The line buffer, kept between calls: the line being typed is its start. Erasing
// only shortens the line, so the rest still holds the previous line and its end
// (CR LF), which the recall keys bring back. Bytes never written are 0.
std::array<std::uint8_t, kMaxLength + 2> lineBuffer{};

void Echo(std::uint8_t character) {
    char c = static_cast<char>(character);
    WriteText(std::string_view(&c, 1));
}

// One cell back, over column 1 to column 80 of the row above.
void CursorBack(const ScreenModel& m) {
    int x = m.CursorColumn(), y = m.CursorRow();
    if (x > 1) {
        MoveCursor(static_cast<std::uint8_t>(x - 1), static_cast<std::uint8_t>(y));
    } else if (y > 1) {
        MoveCursor(kColumns, static_cast<std::uint8_t>(y - 1));
    }
}

struct Line {
    const ScreenModel& screen;
    std::size_t length = 0;

    void Append(std::uint8_t character) {
        if (length == kMaxLength) return;
        lineBuffer[length++] = character;
        Echo(character);
    }

    void EraseLast() {
        if (length == 0) return;
        --length;
        CursorBack(screen);
        WriteText(" ");
        CursorBack(screen);
    }

    // Brings back the buffer's character at the current length. False where the
    // recall stops: a control code (a line's end), content never written, or a full line.
    bool Recall() {
        if (length == kMaxLength || lineBuffer[length] < 0x20) return false;
        Echo(lineBuffer[length++]);
        return true;
    }

    std::string Finish() {
        lineBuffer[length] = '\r';
        lineBuffer[length + 1] = '\n';
        WriteLine();
        return std::string(lineBuffer.begin(), lineBuffer.begin() + static_cast<std::ptrdiff_t>(length));
    }
};

}  // namespace

void ResetLineBuffer() { lineBuffer.fill(0); }

std::optional<std::string> EditLine(const ScreenModel& screen, int (*nextKey)()) {
    Line line{screen};
    for (;;) {
        const int key = nextKey();
        switch (key) {
            case keyboard::kEndOfInput:
                // A last line without its line end is still a line.
                if (line.length == 0) return std::nullopt;
                return line.Finish();
            case 0x0D:  // Enter
                return line.Finish();
            case 0x08:  // Backspace
            case 0x13:  // Ctrl-S
                line.EraseLast();
                break;
            case 0x1B:  // Esc
            case 0x01:  // Ctrl-A
                while (line.length > 0) line.EraseLast();
                break;
            case 0x04:  // Ctrl-D
                line.Recall();
                break;
            case 0x06:  // Ctrl-F
                while (line.Recall()) {
                }
                break;
            default:
                // Other control codes, Ctrl-Z, cursor and function keys do nothing.
                if (key >= 0x20 && key <= 0xFF) line.Append(static_cast<std::uint8_t>(key));
                break;
        }
    }
}

}  // namespace console

// Line input with echo and the PC's editing keys, as a value: no I/O and no screen.
// It is handed one key code at a time (key_decoder.h) and says what the key shows;
// the console writes that at the cursor in the current attribute, as text is
// written, and reads the next key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace console {

// The 128-byte line buffer, kept between lines: the line being typed is its start.
// Erasing only shortens the line, so the rest still holds the previous line and its
// end (CR LF), which the recall keys bring back. Bytes never written are 0.
// The most bytes a line takes: its CR LF fill the buffer's last two.
inline constexpr std::size_t kLineMost = 126;

struct LineBuffer {
    std::array<std::uint8_t, kLineMost + 2> bytes{};
};

// One step of what a key shows, at the cursor.
struct EchoStep {
    enum class Kind : std::uint8_t {
        Write,    // `character` written, the cursor moving on (wrapping and scrolling as text does)
        Back,     // the cursor one cell back, from column 1 to column 80 of the row above
        NewLine,  // the cursor to column 1 of the next row (scrolling at row 25)
    };
    Kind kind = Kind::Write;
    std::uint8_t character = 0;
};

// What one key did: its echo, in order, and once the line is over the line itself.
struct LineStep {
    std::vector<EchoStep> echo;
    bool over = false;
    // Once over: the line, 0-126 characters of 0x20-0xFF without its end; nothing
    // where the input ended with no line pending.
    std::optional<std::string> line;
};

class LineEditor {
public:
    explicit LineEditor(LineBuffer& buffer) : buffer_(buffer) {}
    LineStep Key(int key);

private:
    void Append(std::uint8_t character, LineStep& step);
    void EraseLast(LineStep& step);
    bool Recall(LineStep& step);
    void Finish(LineStep& step);

    LineBuffer& buffer_;
    std::size_t length_ = 0;
};

}  // namespace console

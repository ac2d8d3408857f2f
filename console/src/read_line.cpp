#include "read_line.h"

#include "key_decoder.h"

namespace console {
namespace {

void Write(LineStep& step, std::uint8_t character) { step.echo.push_back({EchoStep::Kind::Write, character}); }
void Back(LineStep& step) { step.echo.push_back({EchoStep::Kind::Back}); }

}  // namespace

void LineEditor::Append(std::uint8_t character, LineStep& step) {
    if (length_ == kLineMost) return;
    buffer_.bytes[length_++] = character;
    Write(step, character);
}

// Back, blank, back.
void LineEditor::EraseLast(LineStep& step) {
    if (length_ == 0) return;
    --length_;
    Back(step);
    Write(step, ' ');
    Back(step);
}

// Brings back the buffer's character at the current length. False where the recall
// stops: a control code (a line's end), content never written, or a full line.
bool LineEditor::Recall(LineStep& step) {
    if (length_ == kLineMost || buffer_.bytes[length_] < 0x20) return false;
    Write(step, buffer_.bytes[length_++]);
    return true;
}

void LineEditor::Finish(LineStep& step) {
    buffer_.bytes[length_] = '\r';
    buffer_.bytes[length_ + 1] = '\n';
    step.echo.push_back({EchoStep::Kind::NewLine});
    step.over = true;
    step.line = std::string(buffer_.bytes.begin(), buffer_.bytes.begin() + static_cast<std::ptrdiff_t>(length_));
}

LineStep LineEditor::Key(int key) {
    LineStep step;
    switch (key) {
        case keyboard::kEndOfInput:
            // A last line without its line end is still a line.
            if (length_ == 0) {
                step.over = true;
            } else {
                Finish(step);
            }
            break;
        case 0x0D:  // Enter
            Finish(step);
            break;
        case 0x08:  // Backspace
        case 0x13:  // Ctrl-S
            EraseLast(step);
            break;
        case 0x1B:  // Esc
        case 0x01:  // Ctrl-A
            while (length_ > 0) EraseLast(step);
            break;
        case 0x04:  // Ctrl-D
            Recall(step);
            break;
        case 0x06:  // Ctrl-F
            while (Recall(step)) {
            }
            break;
        default:
            // Other control codes, Ctrl-Z, cursor and function keys do nothing.
            if (key >= 0x20 && key <= 0xFF) Append(static_cast<std::uint8_t>(key), step);
            break;
    }
    return step;
}

}  // namespace console

// Turns the bytes a terminal, pipe or file sends into the PC key codes below. A
// pure value: no I/O and no clock. The caller feeds bytes as they arrive and says
// when the short wait for a following byte ran out, which is the only way to tell a
// lone Esc from the start of an escape sequence.
#pragma once

#include <array>
#include <cstdint>

#include "charset.h"

namespace console::keyboard {

// Key codes: 0x00-0xFF as the PC keyboard delivers them (0x08 Backspace, 0x0D Enter,
// 0x1B Esc, 0x01 Ctrl-A, 0x04 Ctrl-D, 0x06 Ctrl-F, 0x13 Ctrl-S, 0x20-0xFF characters),
// and three that no key byte can mean.
inline constexpr int kBreakKey = 0x100;     // Ctrl-C, or a Ctrl-Break that came while waiting for a key
inline constexpr int kEndOfInput = 0x101;   // the input has ended
inline constexpr int kTermination = 0x102;  // the program was asked to end while waiting for a key

// The key code of one typed character, whatever sent it (a terminal's bytes, a
// console's key event): Ctrl-C the break key; LF Enter as CR is (a terminal's line
// end, a console's Ctrl-Enter); DEL Backspace as BS is (a terminal's Backspace, a
// console's Ctrl-Backspace); every other control code as the PC delivers it (Esc,
// Ctrl-A ...); the rest its code page 437 byte; -1 for a character the code page
// lacks (a typed smiley is not a Ctrl-A).
int KeyOfCharacter(char32_t c);

// The keys one input step completes: at most four (a broken UTF-8 sequence of
// three bytes gives its bytes back as three keys, then the byte that broke it).
struct Keys {
    std::array<int, 4> codes{};
    int count = 0;

    const int* begin() const { return codes.data(); }
    const int* end() const { return codes.data() + count; }
    bool empty() const { return count == 0; }
};

class KeyDecoder {
public:
    // How bytes 0x80-0xFF are read from now on: UTF-8 (the start), or one byte a
    // character through a table, as a code page 437 or 8-bit terminal sends them.
    void SetKeyBytes(const KeyBytes& keyBytes) { keyBytes_ = keyBytes; }
    // Whether the bytes come from a terminal (the start), where an Esc and the byte
    // that arrives with it are one Alt key. From a pipe or a file nothing tells how
    // bytes arrived: an Esc before a line end is the Esc key, and the line end still
    // ends the line.
    void SetFromTerminal(bool fromTerminal) { fromTerminal_ = fromTerminal; }
    // One input byte.
    Keys Feed(std::uint8_t byte);
    // No byte came within the short wait, or a headless burst ended: a held Esc is
    // the Esc key, a held lead byte is its code page 437 character, and an
    // unfinished escape sequence is dropped (a later byte is a key again).
    Keys WaitRanOut();
    // Whether the decoder holds an Esc, an unfinished sequence or part of a
    // character, so the caller should wait only briefly for the next byte.
    bool Waiting() const { return state_ != State::Ground || utf8Held_ > 0; }
    // Whether the last byte fed was a CR: a LF fed next is the same Enter.
    bool AfterCr() const { return afterCr_; }

private:
    enum class State {
        Ground,
        Escape,         // ESC seen
        Sequence,       // CSI or SS3: parameters and intermediates until a final byte
        LinuxFunction,  // ESC [ [ : one more byte names the function key
        String,         // OSC, DCS, SOS, PM or APC: until BEL or ESC backslash
        StringEscape,   // ESC inside a string
    };

    void Ground(std::uint8_t byte, Keys& out);
    void Utf8(std::uint8_t byte, Keys& out);
    void Character(int key, Keys& out);
    void ReleaseHeldBytes(Keys& out);

    KeyBytes keyBytes_;
    bool fromTerminal_ = true;
    State state_ = State::Ground;
    bool sequenceStarted_ = false;  // a Sequence has taken a byte after its introducer
    bool afterCr_ = false;          // the last byte was CR: a LF right after it is the same Enter
    bool dropCharacter_ = false;    // ESC before a non-ASCII character: an Alt combination
    std::array<std::uint8_t, 3> utf8_{};  // lead and continuation bytes of a character so far
    int utf8Held_ = 0;
    int utf8Needed_ = 0;  // total length of the character being collected
};

}  // namespace console::keyboard

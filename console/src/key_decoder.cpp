#include "key_decoder.h"

#include <utility>

#include "console/cp437.h"

namespace console::keyboard {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

void Add(Keys& keys, int key) {
    // One step never completes more than four keys (see Keys); keep the bound anyway.
    if (keys.count < static_cast<int>(keys.codes.size())) keys.codes[keys.count++] = key;
}

// Whether `byte` may follow `lead` as the character's second byte. The narrow
// ranges shut out overlong forms, surrogates and code points past U+10FFFF.
bool ValidSecond(std::uint8_t lead, std::uint8_t byte) {
    switch (lead) {
        case 0xE0: return byte >= 0xA0 && byte <= 0xBF;
        case 0xED: return byte >= 0x80 && byte <= 0x9F;
        case 0xF0: return byte >= 0x90 && byte <= 0xBF;
        case 0xF4: return byte >= 0x80 && byte <= 0x8F;
        default: return byte >= 0x80 && byte <= 0xBF;
    }
}

// Bytes that may start a control string, which runs until BEL or ST:
// OSC, DCS, SOS, PM and APC.
bool StartsString(std::uint8_t byte) {
    return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

}  // namespace

int KeyOfCharacter(char32_t c) {
    switch (c) {
        case 0x03: return kBreakKey;
        case '\n': return 0x0D;
        case 0x7F: return 0x08;
        default: break;
    }
    if (c < 0x20) return static_cast<int>(c);
    auto cp437 = Cp437FromUnicode(c);
    return cp437 ? *cp437 : -1;
}

Keys KeyDecoder::Feed(std::uint8_t byte) {
    Keys out;
    // Terminals and files that end a line with CR LF mean one Enter.
    if (std::exchange(afterCr_, false) && byte == '\n') return out;

    switch (state_) {
        case State::Ground:
            Ground(byte, out);
            break;

        case State::Escape:
            if (byte == kEsc) break;  // the first Esc was an Alt prefix: ESC ESC [ A is Alt-Up
            if (byte == '[' || byte == 'O') {
                state_ = State::Sequence;
                sequenceStarted_ = false;
            } else if (StartsString(byte)) {
                state_ = State::String;
            } else if (byte >= 0x80) {
                // Alt with a character beyond ASCII: decode the character, then drop it.
                state_ = State::Ground;
                dropCharacter_ = true;
                Ground(byte, out);
            } else if (byte == 0x03) {
                state_ = State::Ground;
                Ground(byte, out);
            } else if (!fromTerminal_ && (byte == '\r' || byte == '\n')) {
                state_ = State::Ground;
                Add(out, kEsc);
                Ground(byte, out);
            } else {
                state_ = State::Ground;  // Alt-x, Alt-Backspace, Alt-Enter: ignored
            }
            break;

        case State::Sequence:
            if (byte == '[' && !sequenceStarted_) {
                state_ = State::LinuxFunction;
            } else if (byte >= 0x20 && byte <= 0x3F) {
                sequenceStarted_ = true;  // parameter or intermediate byte
            } else if (byte >= 0x40 && byte <= 0x7E) {
                state_ = State::Ground;  // final byte: the whole key is read
            } else {
                // Not part of a sequence: the sequence was cut short, this is a key.
                state_ = State::Ground;
                Ground(byte, out);
            }
            break;

        case State::LinuxFunction:
            state_ = State::Ground;
            if (byte < 0x20 || byte > 0x7E) Ground(byte, out);
            break;

        case State::String:
            if (byte == 0x07) {
                state_ = State::Ground;
            } else if (byte == kEsc) {
                state_ = State::StringEscape;
            } else if (byte == 0x03) {
                state_ = State::Ground;
                Ground(byte, out);
            }
            break;

        case State::StringEscape:
            if (byte == '\\') {
                state_ = State::Ground;  // ST
            } else {
                // An Esc that is not ST ends the string and starts something new.
                state_ = State::Escape;
                return Feed(byte);
            }
            break;
    }
    return out;
}

Keys KeyDecoder::WaitRanOut() {
    Keys out;
    if (state_ == State::Escape) Add(out, 0x1B);
    state_ = State::Ground;
    ReleaseHeldBytes(out);
    return out;
}

void KeyDecoder::Ground(std::uint8_t byte, Keys& out) {
    if (utf8Held_ > 0) {
        bool continues = utf8Held_ == 1 ? ValidSecond(utf8_[0], byte) : byte >= 0x80 && byte <= 0xBF;
        if (continues) return Utf8(byte, out);
        ReleaseHeldBytes(out);
    }

    if (byte == kEsc) {
        state_ = State::Escape;
        return;
    }
    if (byte == '\r') afterCr_ = true;
    // Control codes are keys of their own (Ctrl-C, Enter, Backspace, Ctrl-A ...),
    // never the character an Alt prefix drops.
    if (byte < 0x20 || byte == 0x7F) return Add(out, KeyOfCharacter(byte));
    if (byte < 0x80) return Character(KeyOfCharacter(byte), out);
    if (!keyBytes_.utf8) {
        // One byte, one character: C3 89 from a code page 437 terminal is two.
        if (std::uint8_t cp437 = keyBytes_.high[byte - 0x80]; cp437 != 0) return Character(cp437, out);
        dropCharacter_ = false;  // a byte the code page lacks is no key
        return;
    }
    if (int length = Utf8Length(byte); length > 0) {
        utf8_[0] = byte;
        utf8Held_ = 1;
        utf8Needed_ = length;
        return;
    }
    // Not the start of UTF-8: a terminal that sends code page 437 sent this character.
    Character(byte, out);
}

void KeyDecoder::Utf8(std::uint8_t byte, Keys& out) {
    if (utf8Held_ + 1 < utf8Needed_) {
        utf8_[utf8Held_++] = byte;
        return;
    }
    char32_t c = utf8_[0] & (0x7F >> utf8Needed_);
    for (int i = 1; i < utf8Held_; ++i) c = (c << 6) | (utf8_[i] & 0x3F);
    c = (c << 6) | (byte & 0x3F);
    utf8Held_ = 0;

    // A character that code page 437 lacks cannot be typed on the PC: ignored.
    const int key = KeyOfCharacter(c);
    if (key < 0) {
        dropCharacter_ = false;
        return;
    }
    Character(key, out);
}

void KeyDecoder::Character(int key, Keys& out) {
    if (std::exchange(dropCharacter_, false)) return;
    Add(out, key);
}

// Bytes held as the start of a character that never completed are code page 437
// characters of their own.
void KeyDecoder::ReleaseHeldBytes(Keys& out) {
    for (int i = 0; i < utf8Held_; ++i) Character(utf8_[i], out);
    utf8Held_ = 0;
}

}  // namespace console::keyboard

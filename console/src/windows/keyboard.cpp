// Where keys come from on Windows: console input events, or a pipe or file read
// through the key decoder.
//
// Console keys come as key events that already carry their character, so they need
// no decoder: the character becomes its key code by the decoder's own rule
// (KeyOfCharacter), and keys without one (cursor and function keys, Shift and the
// like) are not keys for line input. Ctrl-C and Ctrl-Break are console control
// events, not keys (windows/signals.cpp).
#include <windows.h>

#include <algorithm>
#include <array>
#include <span>

#include "decoded_keys.h"
#include "keyboard.h"
#include "restore_stack.h"
#include "signals.h"
#include "wait_point.h"
#include "windows/wake_event.h"

namespace console::keyboard {
namespace {

// How often piped input is asked whether bytes came, while a lone Esc waits.
constexpr unsigned kPipePollMs = 5;

enum class Source { None, Console, Stream };

struct KeyboardState {
    Source source = Source::None;
    HANDLE input = INVALID_HANDLE_VALUE;
    bool pipe = false;  // a stream that can be asked whether bytes are waiting

    // Console input: events read but not yet handed out, and the repeats left of
    // the key last handed out.
    std::array<INPUT_RECORD, 64> events{};
    DWORD eventsFrom = 0, eventsTo = 0;
    int repeatKey = 0, repeatsLeft = 0;

    DecodedKeys stream;
};

KeyboardState state;

DWORD savedMode = 0;

void RestoreMode() { SetConsoleMode(state.input, savedMode); }

// Keys reach the program one by one, unechoed; Ctrl-C stays a control event.
void MakeInputRaw() {
    DWORD mode = savedMode;
    mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT);              // keys one by one, not as edited lines
    mode &= ~static_cast<DWORD>(ENABLE_ECHO_INPUT);              // shown by line input, never by the console
    mode &= ~static_cast<DWORD>(ENABLE_WINDOW_INPUT);            // no resize events among the keys
    mode &= ~static_cast<DWORD>(ENABLE_MOUSE_INPUT);             // no mouse events either
    mode &= ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_INPUT);  // keys as key events, not escape sequences
    mode |= ENABLE_PROCESSED_INPUT;                              // Ctrl-C a control event, not a key
    if (SetConsoleMode(state.input, mode)) restore_stack::Push(RestoreMode);
}

constexpr DWORD kAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

// The key code of one input event, or -1 for an event that is no key.
int KeyOf(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT) return -1;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const WCHAR c = key.uChar.UnicodeChar;
    if (!key.bKeyDown) {
        // A character typed as Alt and digits on the number pad comes with Alt's release.
        return key.wVirtualKeyCode == VK_MENU && c != 0 ? KeyOfCharacter(c) : -1;
    }
    if (key.wVirtualKeyCode == VK_ESCAPE) return 0x1B;  // may come without its character
    if (c == 0) return -1;
    // Alt with a key is no character on the PC (AltGr, which is Ctrl and Alt, is).
    if ((key.dwControlKeyState & kAlt) != 0 && (key.dwControlKeyState & kCtrl) == 0) return -1;
    return KeyOfCharacter(c);
}

int NextConsoleKey() {
    for (;;) {
        if (state.repeatsLeft > 0) {
            --state.repeatsLeft;
            return state.repeatKey;
        }
        while (state.eventsFrom < state.eventsTo) {
            const INPUT_RECORD& record = state.events[state.eventsFrom++];
            int key = KeyOf(record);
            if (key < 0) continue;
            state.repeatKey = key;
            state.repeatsLeft = std::max<int>(record.Event.KeyEvent.wRepeatCount, 1) - 1;
            return key;
        }
        DWORD got = 0;
        // A control event that arrives meanwhile ends the wait, for the caller to act on.
        switch (wait_point::ForKeys(std::nullopt)) {
            case wait_point::Woke::Break: return kBreakKey;
            case wait_point::Woke::Termination: return kTermination;
            default: break;
        }
        if (!ReadConsoleInputW(state.input, state.events.data(),
                                                   static_cast<DWORD>(state.events.size()), &got)) {
            return kEndOfInput;  // the console went away
        }
        state.eventsFrom = 0;
        state.eventsTo = got;
    }
}

// Whether bytes come within the short wait that tells a lone Esc (Ready), or not
// (TimeUp), or what the wait learned of instead. A pipe is asked; a file has its
// bytes (or its end) at once.
wait_point::Woke BytesWithinEscapeWait() {
    using wait_point::Woke;
    if (!state.pipe) return Woke::Ready;
    const ULONGLONG until = GetTickCount64() + kEscapeWaitMs;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(state.input, nullptr, 0, nullptr, &available, nullptr))
            return Woke::Ready;  // ReadFile tells
        if (available > 0) return Woke::Ready;
        if (GetTickCount64() >= until) return Woke::TimeUp;
        if (const Woke woke = wait_point::ForTime(wait_point::After(kPipePollMs)); woke != Woke::TimeUp) return woke;
    }
}

// What the stream has, up to a chunk. A control event cancels a blocking read of
// a pipe; one noted before the read began goes to the caller instead of it.
Arrival ReadStream(std::span<std::uint8_t> buffer, bool waiting) {
    using wait_point::Woke;
    if (waiting) {
        const Woke woke = BytesWithinEscapeWait();
        if (woke == Woke::TimeUp) return {Arrival::Kind::WaitRanOut};
        if (woke != Woke::Ready) return {Arrival::Kind::Woke, 0, woke};
    }
    // The read is the wait: the wait point only looks at the signals and shows the drawing.
    if (const Woke woke = wait_point::ForTime(wait_point::After(0)); woke != Woke::TimeUp) {
        return {Arrival::Kind::Woke, 0, woke};
    }
    if (signals::BreakPending()) return {Arrival::Kind::Woke, 0, Woke::Break};

    if (state.pipe) signals::BlockingReadBegins();
    const bool breakFirst = state.pipe && signals::BreakPending();
    const bool endFirst = state.pipe && signals::TerminationRequested();
    DWORD got = 0, error = 0;
    BOOL read = FALSE;
    if (!breakFirst && !endFirst) {
        read = ReadFile(state.input, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
        error = read ? 0 : GetLastError();
    }
    if (state.pipe) signals::BlockingReadEnds();
    if (breakFirst) return {Arrival::Kind::Woke, 0, Woke::Break};
    if (read && got > 0) return {Arrival::Kind::Bytes, static_cast<int>(got)};
    if (endFirst || error == ERROR_OPERATION_ABORTED) {
        return {Arrival::Kind::Bytes, 0};  // the next wait point learns of it
    }
    return {Arrival::Kind::Ended};  // the end of the pipe or file, or a broken pipe
}

}  // namespace

void Open(bool readsKeys, const KeyBytes& keyBytes) {
    state = KeyboardState{};
    if (!readsKeys) return;
    state.stream.SetKeyBytes(keyBytes);
    state.input = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleMode(state.input, &savedMode)) {
        state.source = Source::Console;
        MakeInputRaw();
        return;
    }
    state.source = Source::Stream;
    state.stream.SetFromTerminal(false);
    state.pipe = GetFileType(state.input) == FILE_TYPE_PIPE;
}

bool Interactive() { return state.source == Source::Console; }

int ReadKey() {
    switch (state.source) {
        case Source::Console: return NextConsoleKey();
        case Source::Stream: return state.stream.NextKey(ReadStream);
        case Source::None: break;
    }
    return kEndOfInput;
}

// A console's Ctrl-C is a control event, noted at once (signals.cpp); the other
// keys wait in the console's input meanwhile. A pipe or file is read by prompts only.
void TakeTypedAhead() {}

bool BreakTypedAhead() { return false; }

bool HearsTyping() { return false; }

void GiveBackUnread() {}

}  // namespace console::keyboard

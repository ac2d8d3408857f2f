// Where the screen model is shown, one of four peers chosen once at start: the
// terminal (POSIX) or the console (Windows) that standard output is, the plain text
// log (standard output that is neither), or the headless recorder (tests). The
// operations change the model, then tell the output what they did; each output shows
// the model it was opened with. The displays draw from the model alone at Present;
// the plain log also follows the text as it is written, line by line.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

class Output {
public:
    // --- Text, as the operations write it (the model has taken it already) ---
    // The character `byte` was written at cell `at` (0-1999); the cursor moved on.
    virtual void Text(int /*at*/, std::uint8_t /*byte*/) {}
    // A line end: the cursor went to column 1 of the next row. `fresh` when it stood
    // at a row's start already: the text before it had wrapped there.
    virtual void NewLine(bool /*fresh*/) {}
    // The cursor was moved (MoveCursor).
    virtual void Cursor() {}
    // The screen was cleared; the cursor is at the top left.
    virtual void Clear() {}
    // A line of its own, which the model took as text and a line end: a report, or
    // the "^C" of a Ctrl-Break. Plain text ends it exactly by `end`.
    virtual void Line(std::string_view /*text*/, std::string_view /*end*/) {}

    // --- Showing ---
    // Everything drawn so far reaches the screen or the log: before every wait, at
    // the end, and where the program asks.
    virtual void Present() = 0;

    // --- Speaker (the console keeps hz above 18) ---
    // The tone starts, never before the screen it belongs to is shown.
    virtual void Tone(unsigned hz) = 0;
    // A pause of `ms` begins, the screen shown: sounds what sounds through it (the
    // Windows speaker sounds a tone only for a given time, so it sounds here). False
    // where the pause takes no time (the recorder only notes it).
    virtual bool Pause(unsigned ms) = 0;
    virtual void Silence() = 0;

    // --- Job control (POSIX) ---
    // The program stops: what Close sends, but the display stays the program's.
    virtual void Suspend() { Present(); }
    // The program continues: what the display shows is forgotten, its size too, so
    // the next Present repaints it whole.
    virtual void Resume() {}

    // --- The end ---
    // The end by EndProgram(status): silence, the last screen, the terminal's or
    // console's modes and colors back, the cursor below the screen's content. (The
    // recorder throws `status` to its test instead.)
    virtual void Close(int status) = 0;
    // The end by a termination, at once: the last screen and the modes back; an
    // unfinished plain line stays unfinished, and the speaker stops with the
    // restore stack.
    virtual void CloseAtOnce() = 0;

protected:
    ~Output() = default;
};

}  // namespace console

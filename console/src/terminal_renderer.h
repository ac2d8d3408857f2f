// Turns the screen model into the ECMA-48 bytes that bring a terminal up to date
// with it. No I/O: the terminal is described by what it is known to show (the front
// buffer, pen, cursor), and every call appends bytes and updates that description.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "charset.h"
#include "console/screen_model.h"
#include "front_buffer.h"
#include "terminal_capabilities.h"

namespace console::terminal_renderer {

// A pen beyond the attributes: the terminal's own colors (SGR 0), no blink, for the
// blanks on its own background.
inline constexpr int kOwnPen = 0x100;

// What the terminal shows, as far as the bytes sent so far tell.
struct TerminalView {
    int columns = kColumns;  // the terminal's size; drawing is clipped to it
    int rows = kRows;
    TerminalCapabilities capabilities;  // its colors, and whether it erases in the pen's background
    Charset charset = Charset::Utf8;  // how cell characters are sent
    // The ANSI-BBS dialect of code page 437 terminals: bright foregrounds as SGR 1
    // with 30-37, and only SGR 0 to take bright, blink or a color back; the last
    // cell of the terminal's last row never written, since such terminals may
    // wrap (and scroll) as soon as it is.
    bool ansiBbs = false;
    OwnColors own;           // the start colors the front shows as the terminal's own
    bool autowrapOff = false;
    bool contentKnown = false;  // false: the next update clears the terminal and repaints
    FrontBuffer front{};     // the cells shown
    int pen = -1;            // the SGR state as an attribute, kOwnPen, or -1 unknown
    int cursorX = -1;        // 0-based position of the terminal's cursor, -1 unknown
    int cursorY = -1;
    int cursorShown = -1;    // 1 shown, 0 hidden, -1 unknown
};

TerminalView NewView(int columns, int rows, TerminalCapabilities capabilities = {}, Charset charset = Charset::Utf8);

// The terminal changed size: nothing it shows, nor its pen, cursor or modes, can be
// relied on any more.
void Resize(TerminalView& view, int columns, int rows);

// The terminal lost some output (a write it did not take whole, a stop for job
// control): what it shows is forgotten as after a resize, its size kept, so the next
// update repaints it whole.
void Invalidate(TerminalView& view);

// Appends what makes the terminal show `model` within its size, cursor included:
// only the cells that differ from the front, or a clear and repaint when cheaper.
void AppendUpdate(TerminalView& view, const ScreenModel& model, std::string& out);

// Appends what hands the terminal back at the end: the cursor to the start of the
// line below the lowest row that holds anything, default colors, autowrap on and
// the cursor shown.
void AppendClose(TerminalView& view, const ScreenModel& model, std::string& out);

// Appends the terminal's bell, for a tone where the terminal has no speaker the
// program may sound: it rings right after the drawing it belongs to.
void AppendBell(std::string& out);

// The terminal's modes back, for when nothing else can be done (a crash, a signal
// that ends the program inside a write): constant, so a signal's handler can send it.
extern const std::string_view kRestoreModes;

}  // namespace console::terminal_renderer

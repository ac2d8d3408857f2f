// The console both programs use: an 80 x 25 color text screen with a cursor and a
// current attribute, line input from the keyboard, and the speaker.
//
// The screen model is the truth. Every operation changes the model first; what the
// terminal (or the plain text log) shows is derived from it before the program waits
// for anything and when it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/cell.h"
#include "console/file_wait.h"  // WaitBeforeRetry ... for the file steps

namespace console {

// Whether the program reads keys. A program that reads keys keeps its input
// terminal raw from start to end; one that does not leaves it alone, so Ctrl-C
// reaches it as SIGINT.
enum class Keyboard { None, Read };

// Opens the console for this run: the terminal when standard output is one,
// plain text otherwise. Call once, first thing in main.
void StartConsole(Keyboard keyboard);

// Shows what is pending, gives the terminal its modes back and ends the process
// with `status`. Every way out of a program goes through here.
[[noreturn]] void EndProgram(int status);

// --- Screen -----------------------------------------------------------------
// Colors and counts are small values; coordinates are 1-based, column 1-80, row 1-25.

void SetForeground(std::uint8_t fg);   // attribute = (attribute & 0x70) | fg
void SetBackground(std::uint8_t bg);   // attribute = (attribute & 0x8F) | 16 * bg
void ClearScreen();                    // blanks in the current attribute, cursor to 1,1
void MoveCursor(std::uint8_t x, std::uint8_t y);  // out of range: no move
void WriteText(std::string_view s);    // at the cursor, wraps after column 80, scrolls at row 25
void WriteLine(std::string_view s = {});  // WriteText(s), then column 1 of the next row
void PutCell(std::uint8_t x, std::uint8_t y, Cell cell);  // cursor and attribute unchanged

// Shows what has been drawn so far now, for a step that may take long or never come
// back (the converter's rename). Otherwise the console shows the screen only before
// it waits and when the program ends.
void Present();

// A one-line report at the cursor (the installer's run-time error line). On the
// screen it is WriteLine(line); in plain output the line ends in CR LF, byte for byte.
void WriteReport(std::string_view line);

// --- Keyboard ---------------------------------------------------------------

// Text the user typed before the program started (a file name on the command line)
// as code page 437 bytes for the screen: each character beyond ASCII read the way
// the keyboard reads this run's terminal (UTF-8, the locale's 8-bit bytes, or code
// page 437 itself), '?' for one the code page lacks. Bytes that are not UTF-8 where
// UTF-8 is read stand for themselves, as typed keys do.
std::string TypedTextAsCp437(std::string_view text);

// Reads one line with echo and the editing keys: 0-126 characters of 0x20-0xFF,
// without its end. Returns nothing when the input has ended with no line pending.
std::optional<std::string> ReadLine();

// --- Speaker ----------------------------------------------------------------

void Tone(unsigned hz);        // sounds until Silence; 18 Hz or less is ignored
void Pause(unsigned ms);       // waits ms milliseconds, the full time
void Silence();
void Beep(unsigned hz, unsigned ms);  // Tone(hz), Pause(ms), Silence()

}  // namespace console

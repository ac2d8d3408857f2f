// The console operations: each changes the screen model, then tells the output in
// use (the terminal or console, the plain text log, or the headless recorder) what it
// did. What a wait learns instead of what it waited for is acted on here.
#include "console/console.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "console/headless.h"
#include "decoded_keys.h"
#include "display.h"
#include "encoding.h"
#include "headless_output.h"
#include "keyboard.h"
#include "output.h"
#include "plain_output.h"
#include "read_line.h"
#include "restore_stack.h"
#include "signals.h"
#include "standard_streams.h"
#include "wait_point.h"

namespace console {
namespace {

// The run's state. Until a start chooses otherwise, a run is headless.
ScreenModel model;
encoding::TerminalEncoding terminalEncoding;
HeadlessOutput recorder(model);
PlainOutput plain;
Output* output = &recorder;

// Where keys come from, chosen with the output: the platform's keyboard, or the
// bursts a headless test queues.
keyboard::HeadlessBursts bursts;
int HeadlessKey() { return bursts.NextKey(); }
int (*readKey)() = HeadlessKey;
// Set while line input takes keys: it meets a typed Ctrl-C in its turn, so its echo
// of the keys before one does not look ahead for it.
bool inLineInput = false;
// The line buffer that line input edits and recalls from, kept between lines.
LineBuffer lineBuffer;

// How long a call that another program holds up waits before its next try: a few
// tries a second, and no wake in between.
constexpr unsigned kRetryMs = 250;

void WriteTextUnchecked(std::string_view s) {
    for (char c : s) {
        const int at = model.cursor;
        ModelWriteText(model, std::string_view(&c, 1));
        output->Text(at, static_cast<std::uint8_t>(c));
    }
}

void NewLineUnchecked() {
    const bool fresh = model.cursor % kColumns == 0;
    ModelNewLine(model);
    output->NewLine(fresh);
}

// A line of its own: text and a line end on the screen, the whole line ended by
// `end` in plain text.
void WriteWholeLine(std::string_view text, std::string_view end) {
    ModelWriteText(model, text);
    ModelNewLine(model);
    output->Line(text, end);
}

// A Ctrl-Break ends the program: "^C", a line end, exit status 255.
[[noreturn]] void Break() {
    WriteWholeLine("^C", "\n");
    EndProgram(255);
}

// Checked at every text write and key read: a Ctrl-Break a handler noted, or, outside
// line input, a Ctrl-C among the keys typed while no prompt reads them. The first
// text write after each wait (and the first of the run) looks at what was typed
// since: the writes that follow it draw one screen in a moment, shown only at the
// next wait, so one look (one call to the terminal) serves them all.
void CheckBreak() {
    if (signals::BreakPending()) Break();
    if (inLineInput) return;
    if (wait_point::TakeWaited()) keyboard::TakeTypedAhead();
    if (keyboard::BreakTypedAhead()) Break();
}

// A termination ends the program at once, by the same signal where there is one,
// the screen and the terminal given back first.
[[noreturn]] void EndByTermination() {
    output->CloseAtOnce();
    restore_stack::RunAll();
    signals::EndByTermination();
}

void CheckTermination() {
    if (signals::TerminationRequested()) EndByTermination();
}

// After a file step's wait: a pending termination or Ctrl-Break ends the program
// now, as it would at a key read, and so does a Ctrl-C typed at the terminal since
// the last prompt read.
void EndIfSignalled() {
    CheckTermination();
    CheckBreak();
}

// The next key for line input: a pending Ctrl-Break, or one or a termination that
// the wait for the key learned of, ends the program instead.
int NextKey() {
    CheckBreak();
    const int key = readKey();
    if (key == keyboard::kBreakKey) Break();
    if (key == keyboard::kTermination) EndByTermination();
    // A Ctrl-Break that came while the read waited is answered before the input's
    // end (or a broken pipe) is: the read may have met the end without seeing it.
    if (key == keyboard::kEndOfInput) CheckBreak();
    return key;
}

}  // namespace

void Present() { output->Present(); }

// --- Lifecycle ----------------------------------------------------------------

void StartConsole(Keyboard keyboard) {
    model = ScreenModel{};
    standard_streams::OpenMissing();
    signals::Install();
    terminalEncoding = encoding::FromEnvironment();
    Output* display = display::Open(model, terminalEncoding.charset);
    keyboard::Open(keyboard == Keyboard::Read, terminalEncoding.keys);
    plain = PlainOutput(model, terminalEncoding.charset, keyboard::Interactive());
    output = display != nullptr ? display : &plain;
    readKey = keyboard::ReadKey;
    wait_point::Open(*output);
}

void EndProgram(int status) {
    keyboard::GiveBackUnread();
    output->Close(status);  // the recorder's ends the headless run here, for its test
    restore_stack::RunAll();
    // One that came after the last wait (the converter's rename has none after it)
    // ends the program as it would have there, by its own signal, now that the
    // terminal is given back.
    if (signals::TerminationRequested()) signals::EndByTermination();
    std::exit(status);
}

void WaitBeforeRetry() {
    const wait_point::Deadline until = wait_point::After(kRetryMs);
    for (;;) {
        // What the wait learned instead (a Ctrl-Break, a termination, typed keys) is
        // acted on here; typed keys other than a Ctrl-C are kept, and the wait goes on.
        EndIfSignalled();
        const wait_point::Hears hears{.breaks = true, .typing = keyboard::HearsTyping()};
        if (wait_point::ForTime(until, hears) == wait_point::Woke::TimeUp) return;
    }
}

void WaitUntilWritable(FileHandle file) {
    // What the wait learns instead (a Ctrl-Break, a termination, a typed Ctrl-C)
    // ends the program; other typed keys are kept for the next prompt.
    while (wait_point::ForWritable(file, keyboard::HearsTyping()) != wait_point::Woke::Ready) EndIfSignalled();
}

namespace headless {

void Start(std::string_view keys) {
    model = ScreenModel{};
    terminalEncoding = {};
    recorder = HeadlessOutput(model);
    output = &recorder;
    wait_point::Open(recorder);
    bursts = keyboard::HeadlessBursts{};
    readKey = HeadlessKey;
    inLineInput = false;  // the last run may have ended inside line input
    // Nothing is read ahead of the bursts: like a pipe's bytes, prompts alone read them.
    keyboard::Open(false, {});
    lineBuffer = {};
    AddKeys(keys);
}

void AddKeys(std::string_view bytes) { bursts.Add(bytes); }
const ScreenModel& Screen() { return model; }
const std::vector<SpeakerEvent>& SpeakerLog() { return recorder.SpeakerLog(); }

}  // namespace headless

// --- Screen -------------------------------------------------------------------

void SetForeground(std::uint8_t fg) { ModelSetForeground(model, fg); }
void SetBackground(std::uint8_t bg) { ModelSetBackground(model, bg); }

void ClearScreen() {
    ModelClearScreen(model);
    output->Clear();
}

void MoveCursor(std::uint8_t x, std::uint8_t y) {
    ModelMoveCursor(model, x, y);
    output->Cursor();
}

void WriteText(std::string_view s) {
    CheckBreak();
    WriteTextUnchecked(s);
}

void WriteLine(std::string_view s) {
    CheckBreak();
    WriteTextUnchecked(s);
    NewLineUnchecked();
}

void PutCell(std::uint8_t x, std::uint8_t y, Cell cell) { ModelPutCell(model, x, y, cell); }

void WriteReport(std::string_view line) { WriteWholeLine(line, "\r\n"); }

// --- Keyboard -----------------------------------------------------------------

std::string TypedTextAsCp437(std::string_view text) { return Cp437FromTyped(text, terminalEncoding.keys); }

namespace {

// One cell back, from column 1 to column 80 of the row above (none from the top left).
void CursorBack() {
    const int x = model.CursorColumn(), y = model.CursorRow();
    if (x > 1) {
        MoveCursor(static_cast<std::uint8_t>(x - 1), static_cast<std::uint8_t>(y));
    } else if (y > 1) {
        MoveCursor(kColumns, static_cast<std::uint8_t>(y - 1));
    }
}

// What a key shows, at the cursor in the current attribute, as text is written. A
// Ctrl-Break that came since the key was read ends the program first.
void ShowEcho(const std::vector<EchoStep>& echo) {
    if (echo.empty()) return;
    CheckBreak();
    for (const EchoStep& step : echo) {
        switch (step.kind) {
            case EchoStep::Kind::Write: {
                const char c = static_cast<char>(step.character);
                WriteTextUnchecked(std::string_view(&c, 1));
                break;
            }
            case EchoStep::Kind::Back: CursorBack(); break;
            case EchoStep::Kind::NewLine: NewLineUnchecked(); break;
        }
    }
}

}  // namespace

std::optional<std::string> ReadLine() {
    inLineInput = true;
    LineEditor editor(lineBuffer);
    for (;;) {
        LineStep step = editor.Key(NextKey());
        ShowEcho(step.echo);
        if (step.over) {
            inLineInput = false;
            return std::move(step.line);
        }
    }
}

// --- Speaker ------------------------------------------------------------------

void Tone(unsigned hz) {
    if (hz <= 18) return;
    output->Tone(hz);
}

void Pause(unsigned ms) {
    output->Present();
    const wait_point::Deadline until = wait_point::After(ms);
    if (!output->Pause(ms)) return;
    // Keys typed meanwhile wait in the terminal, for the text write after the pause
    // to look at: nothing a key does may cut the pause short.
    if (wait_point::ForTime(until) == wait_point::Woke::Termination) EndByTermination();
}

void Silence() { output->Silence(); }

void Beep(unsigned hz, unsigned ms) {
    Tone(hz);
    Pause(ms);
    Silence();
}

}  // namespace console

// The console operations: each changes the screen model, then tells the output in
// use (terminal, plain text or none) what it needs to know.
#include "console/console.h"

#include <cstdlib>
#include <vector>

#include "console/headless.h"
#include "console_core.h"
#include "keyboard.h"
#include "plain_output.h"
#include "process.h"
#include "read_line.h"
#include "restore_stack.h"
#include "signals.h"
#include "speaker.h"
#include "display.h"

namespace console {
namespace {

enum class Output { Headless, Terminal, Plain };

struct ConsoleState {
    ScreenModel model;
    Output output = Output::Headless;
    encoding::TerminalEncoding encoding;
    PlainLog plain;
    std::vector<headless::SpeakerEvent> speakerLog;
};

ConsoleState state;

bool Plain() { return state.output == Output::Plain; }

void NotePlainCursor(bool newLine) {
    PlainCursor(state.plain, state.model.CursorColumn(), state.model.CursorRow(), newLine);
}

// Text output goes character by character in plain mode, so that every wrap and
// scroll ends a log line exactly where the screen's line ended.
void WriteTextUnchecked(std::string_view s) {
    if (!Plain()) {
        ModelWriteText(state.model, s);
        return;
    }
    for (char c : s) {
        int before = state.model.cursor;
        PlainCharacter(state.plain, state.model.CursorColumn(), state.model.CursorRow(),
                       static_cast<std::uint8_t>(c));
        ModelWriteText(state.model, std::string_view(&c, 1));
        if (state.model.cursor <= before || state.model.cursor % kColumns == 0) NotePlainCursor(true);
    }
}

void NewLineUnchecked() {
    bool fresh = state.model.cursor % kColumns == 0;
    ModelNewLine(state.model);
    if (!Plain()) return;
    // After a wrap the line already ended; the new one is empty and ends here.
    if (fresh) PlainLineFeed(state.plain);
    else PlainEndLine(state.plain);
    NotePlainCursor(false);
}

void RecordSpeaker(headless::SpeakerEvent::Kind kind, unsigned value) {
    state.speakerLog.push_back({kind, value, state.model});
}

}  // namespace

// --- Core hooks ---------------------------------------------------------------

namespace core {

ScreenModel& Model() { return state.model; }
bool Headless() { return state.output == Output::Headless; }
bool Terminal() { return state.output == Output::Terminal; }
const encoding::TerminalEncoding& Encoding() { return state.encoding; }

void PresentNow() {
    switch (state.output) {
        case Output::Headless:
            break;
        case Output::Terminal:
            display::Present(state.model);
            break;
        case Output::Plain:
            signals::TakeResize();  // plain text has no size to follow
            if (keyboard::Interactive()) PlainShowPartialLine(state.plain);
            process::WriteStandardOutput(state.plain.pending);
            state.plain.pending.clear();
            break;
    }
}

void CheckBreak() {
    if (signals::BreakPending()) Break();
}

void Break() {
    if (Plain()) {
        PlainWholeLine(state.plain, "^C", "\n");
    } else {
        WriteTextUnchecked("^C");
        NewLineUnchecked();
    }
    EndProgram(255);
}

void CheckTermination() {
    int sig = signals::PendingTermination();
    if (sig == 0) return;
    if (state.output == Output::Terminal) display::Close(state.model);
    else PresentNow();
    restore_stack::RunAll();
    process::DieBySignal(sig);
}

}  // namespace core

void Present() { core::PresentNow(); }

// --- Lifecycle ----------------------------------------------------------------

void StartConsole(Keyboard keyboard) {
    state = ConsoleState{};
    process::OpenMissingStandardStreams();
    signals::Install();
    state.encoding = encoding::FromEnvironment();
    state.plain.charset = state.encoding.charset;
    state.output = display::Open() ? Output::Terminal : Output::Plain;
    speaker::Open(state.output == Output::Terminal);
    keyboard::Open(keyboard == Keyboard::Read);
}

void EndProgram(int status) {
    if (core::Headless()) throw headless::ProgramEnd{status};
    speaker::Silence();
    if (Plain()) PlainEndLine(state.plain);
    // Close presents too: the last screen and the terminal's modes go in one write.
    if (state.output == Output::Terminal) display::Close(state.model);
    else core::PresentNow();
    restore_stack::RunAll();
    std::exit(status);
}

void EndIfSignalled() {
    if (core::Headless()) return;
    core::CheckTermination();
    core::CheckBreak();
}

namespace headless {

void Start(std::string_view keys) {
    state = ConsoleState{};
    keyboard::StartHeadless();
    ResetLineBuffer();
    AddKeys(keys);
}

void AddKeys(std::string_view bytes) { keyboard::AddHeadlessBurst(bytes); }
const ScreenModel& Screen() { return state.model; }
const std::vector<SpeakerEvent>& SpeakerLog() { return state.speakerLog; }

}  // namespace headless

// --- Screen -------------------------------------------------------------------

void SetForeground(std::uint8_t fg) { ModelSetForeground(state.model, fg); }
void SetBackground(std::uint8_t bg) { ModelSetBackground(state.model, bg); }

void ClearScreen() {
    ModelClearScreen(state.model);
    if (Plain()) NotePlainCursor(true);
}

void MoveCursor(std::uint8_t x, std::uint8_t y) {
    ModelMoveCursor(state.model, x, y);
    if (Plain()) NotePlainCursor(false);
}

void WriteText(std::string_view s) {
    core::CheckBreak();
    WriteTextUnchecked(s);
}

void WriteLine(std::string_view s) {
    core::CheckBreak();
    WriteTextUnchecked(s);
    NewLineUnchecked();
}

void PutCell(std::uint8_t x, std::uint8_t y, Cell cell) { ModelPutCell(state.model, x, y, cell); }

void WriteReport(std::string_view line) {
    if (Plain()) {
        ModelWriteText(state.model, line);
        ModelNewLine(state.model);
        PlainWholeLine(state.plain, line, "\r\n");
        return;
    }
    WriteTextUnchecked(line);
    NewLineUnchecked();
}

std::string TypedTextAsCp437(std::string_view text) { return Cp437FromTyped(text, state.encoding.keys); }

// --- Speaker ------------------------------------------------------------------

void Tone(unsigned hz) {
    if (hz <= 18) return;
    if (core::Headless()) return RecordSpeaker(headless::SpeakerEvent::Kind::Tone, hz);
    speaker::Tone(hz);  // shows what is drawn first
}

void Pause(unsigned ms) {
    if (core::Headless()) return RecordSpeaker(headless::SpeakerEvent::Kind::Pause, ms);
    core::PresentNow();
    process::SleepFor(ms);
}

void Silence() {
    if (core::Headless()) return RecordSpeaker(headless::SpeakerEvent::Kind::Silence, 0);
    speaker::Silence();
}

void Beep(unsigned hz, unsigned ms) {
    Tone(hz);
    Pause(ms);
    Silence();
}

}  // namespace console

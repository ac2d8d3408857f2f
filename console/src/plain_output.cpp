#include "plain_output.h"

#include <algorithm>

#include "signals.h"
#include "standard_streams.h"

namespace console {
namespace {

// The line's text: what was written, up to the cursor or the last character that
// is not blank, whichever is further right. Blanks that an erase left behind the
// cursor are not part of the line.
int LineEnd(const PlainLog& log) {
    int end = std::clamp(log.cursor, log.from, log.high + 1);
    for (int col = log.high; col >= end; --col) {
        if (log.text[col - 1] != 0x20) return col + 1;
    }
    return end;
}

void Append(PlainLog& log, int from, int to) {
    for (int col = from; col < to; ++col) AppendCharacter(log.pending, log.text[col - 1], log.charset);
}

void StartLine(PlainLog& log, int y) {
    log.row = y;
    log.from = 81;
    log.high = 0;
    log.shown = 0;
    log.text.fill(0x20);
}

}  // namespace

void PlainCharacter(PlainLog& log, int x, int y, std::uint8_t byte) {
    if (y != log.row) {
        PlainEndLine(log);
        StartLine(log, y);
    }
    if (log.shown > 0 && x < log.shown) {
        // Text already sent is being written over (an erase at a prompt while the
        // output goes to a file): step back over it the way a terminal would.
        for (int col = log.shown; col > x; --col) log.pending += "\b \b";
        log.shown = x;
    }
    log.text[x - 1] = byte;
    log.from = std::min(log.from, x);
    log.high = std::max(log.high, x);
    log.cursor = x + 1;
}

void PlainCursor(PlainLog& log, int x, int y, bool newLine) {
    if (newLine || y != log.row) {
        PlainEndLine(log);
        StartLine(log, y);
    }
    log.cursor = x;
}

void PlainWholeLine(PlainLog& log, std::string_view text, std::string_view end) {
    PlainEndLine(log);
    log.row = 0;
    for (char c : text) AppendCharacter(log.pending, static_cast<std::uint8_t>(c), log.charset);
    log.pending += end;
}

void PlainShowPartialLine(PlainLog& log) {
    if (log.row == 0 || log.high == 0) return;
    int end = LineEnd(log);
    int start = log.shown > 0 ? log.shown : log.from;
    if (end > start) Append(log, start, end);
    log.shown = std::max(end, start);
}

void PlainEndLine(PlainLog& log) {
    if (log.row != 0 && log.high > 0) {
        int end = LineEnd(log);
        int start = log.shown > 0 ? log.shown : log.from;
        if (end > start) Append(log, start, end);
        log.pending += "\n";
    }
    log.row = 0;
    log.high = 0;
    log.shown = 0;
}

void PlainLineFeed(PlainLog& log) {
    bool holdsText = log.row != 0 && log.high > 0;
    PlainEndLine(log);
    if (!holdsText) log.pending += "\n";
}

PlainOutput::PlainOutput(const ScreenModel& model, Charset charset, bool interactive)
    : model_(&model), interactive_(interactive) {
    log_.charset = charset;
}

void PlainOutput::NoteCursor(bool newLine) {
    PlainCursor(log_, model_->CursorColumn(), model_->CursorRow(), newLine);
}

void PlainOutput::Text(int at, std::uint8_t byte) {
    PlainCharacter(log_, at % kColumns + 1, at / kColumns + 1, byte);
    // A wrap or a scroll: the text goes on on a fresh line.
    if (model_->cursor <= at || model_->cursor % kColumns == 0) NoteCursor(true);
}

void PlainOutput::NewLine(bool fresh) {
    // After a wrap the line already ended; the new one is empty and ends here.
    if (fresh) PlainLineFeed(log_);
    else PlainEndLine(log_);
    NoteCursor(false);
}

void PlainOutput::Cursor() { NoteCursor(false); }

void PlainOutput::Clear() { NoteCursor(true); }

void PlainOutput::Line(std::string_view text, std::string_view end) { PlainWholeLine(log_, text, end); }

void PlainOutput::Present() {
    signals::TakeResize();  // plain text has no size to follow
    if (interactive_) PlainShowPartialLine(log_);
    standard_streams::Write(log_.pending);
    log_.pending.clear();
}

void PlainOutput::Tone(unsigned) { Present(); }

bool PlainOutput::Pause(unsigned) { return true; }

void PlainOutput::Silence() {}

void PlainOutput::Close(int) {
    PlainEndLine(log_);
    Present();
}

void PlainOutput::CloseAtOnce() { Present(); }

}  // namespace console

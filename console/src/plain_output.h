// Plain text output, for when standard output is not a terminal: the text the
// program writes comes out as lines in the order written, in the run's encoding
// (UTF-8 unless chosen otherwise), with no escape sequences. Direct cell output and
// screen clears print nothing. The log (PlainLog and its steps) is pure; PlainOutput
// is the output that keeps one and writes it to standard output.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "charset.h"
#include "console/screen_model.h"
#include "output.h"

namespace console {

struct PlainLog {
    int row = 0;                             // screen row of the line being written, 0 = none
    std::array<std::uint8_t, 80> text{};     // its characters by column
    int from = 80, high = 0;                 // columns [from, high) hold written text
    int cursor = 0;                          // the cursor's column on that row
    int shown = 0;                           // columns before this were sent as a partial line
    std::string pending;                     // bytes not yet sent
    Charset charset = Charset::Utf8;         // how characters are sent
};

// A text character `byte` is written at column x (1-80) of row y.
void PlainCharacter(PlainLog& log, int x, int y, std::uint8_t byte);
// The cursor now stands at column x of row y; `newLine` when the text went on to a
// fresh line even if the row number stayed (a scroll at the bottom, a clear).
void PlainCursor(PlainLog& log, int x, int y, bool newLine);
// A whole line of its own, ended exactly by `end` ("\n", or "\r\n" for a report).
void PlainWholeLine(PlainLog& log, std::string_view text, std::string_view end);
// Moves the unfinished line into `pending` as far as it is written, so that a user
// waiting at a prompt sees it.
void PlainShowPartialLine(PlainLog& log);
// Ends the unfinished line, if it holds text.
void PlainEndLine(PlainLog& log);
// A line end the program wrote: ends the line even when it is empty, so that a blank
// row written as one shows as an empty line.
void PlainLineFeed(PlainLog& log);

// The plain text log as the output in use: text goes out character by character as
// the model takes it, so that every wrap and scroll ends a log line exactly where the
// screen's line ended. Nothing sounds.
class PlainOutput final : public Output {
public:
    PlainOutput() = default;
    // `interactive`: a person types the keys, so an unfinished line (a prompt) is
    // shown before each wait.
    PlainOutput(const ScreenModel& model, Charset charset, bool interactive);

    void Text(int at, std::uint8_t byte) override;
    void NewLine(bool fresh) override;
    void Cursor() override;
    void Clear() override;
    void Line(std::string_view text, std::string_view end) override;
    void Present() override;
    void Tone(unsigned hz) override;
    bool Pause(unsigned ms) override;
    void Silence() override;
    void Close(int status) override;
    void CloseAtOnce() override;

private:
    // The model's cursor now; `newLine` as PlainCursor takes it.
    void NoteCursor(bool newLine);

    const ScreenModel* model_ = nullptr;
    PlainLog log_;
    bool interactive_ = false;
};

}  // namespace console

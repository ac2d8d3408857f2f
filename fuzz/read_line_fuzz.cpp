// Line input over any key bytes: the key decoder with ReadLine behind it, on the
// headless console, reading lines until the input ends.
//
// Input: cursor column, cursor row and attribute to start from, then the key
// bytes as bursts, each a length byte followed by up to that many bytes. Between
// two bursts the keyboard's short wait runs out, as when a person pauses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/headless.h"
#include "console/screen_model.h"

namespace {

constexpr std::size_t kMaxLineLength = 126;

void Check(bool holds) {
    if (!holds) std::abort();
}

// Every cell is either untouched or written by the echo, in the one attribute in
// use, and holds a character the echo may write.
void CheckScreen(const console::ScreenModel& screen, console::Attribute attribute) {
    Check(screen.cursor >= 0 && screen.cursor < console::kCellCount);
    Check(screen.attribute == attribute);
    for (const console::Cell& cell : screen.cells) {
        Check(cell.attribute == attribute || cell.attribute == 0x07);
        Check(cell.character >= 0x20);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    console::headless::Start();
    console::MoveCursor(data[0], data[1]);  // out of range: the cursor stays at 1,1
    console::SetForeground(data[2] & 0x0F);
    console::SetBackground((data[2] >> 4) & 0x07);
    const console::Attribute attribute = console::headless::Screen().attribute;

    std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    while (!rest.empty()) {
        std::size_t length = static_cast<std::uint8_t>(rest.front());
        rest.remove_prefix(1);
        length = std::min(length, rest.size());
        console::headless::AddKeys(rest.substr(0, length));
        rest.remove_prefix(length);
    }

    try {
        while (std::optional<std::string> line = console::ReadLine()) {
            Check(line->size() <= kMaxLineLength);
            for (char c : *line) Check(static_cast<std::uint8_t>(c) >= 0x20);
            CheckScreen(console::headless::Screen(), attribute);
        }
    } catch (const console::headless::ProgramEnd& end) {
        Check(end.status == 255);  // Ctrl-C, the only way out of a line read
    }
    CheckScreen(console::headless::Screen(), attribute);
    return 0;
}

// The installer's screen helper routines: each joins a cursor move or a color
// change to one console operation. They keep no state of their own.
#pragma once

#include <cstdint>
#include <string_view>

namespace installer {

void ClearToBlack();
void RepeatAt(std::uint8_t x, std::uint8_t y, std::uint8_t n, std::string_view s);
void WriteLineAt(std::uint8_t x, std::uint8_t y, std::string_view s);
void WriteAt(std::uint8_t x, std::uint8_t y, std::string_view s);
void SetColors(std::uint8_t fg, std::uint8_t bg);

}  // namespace installer

// The installer's screen module: the routines that join a cursor move or a color
// change to one console operation, and the decoder of coded screen images.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace installer {

void ClearToBlack();
void RepeatAt(std::uint8_t x, std::uint8_t y, std::uint8_t n, std::string_view s);
void WriteLineAt(std::uint8_t x, std::uint8_t y, std::string_view s);
void WriteAt(std::uint8_t x, std::uint8_t y, std::string_view s);
void SetColors(std::uint8_t fg, std::uint8_t bg);

// Expands `count` bytes of a coded screen image onto the screen from column x,
// row y, with PutCell only: the cursor and the current colors stay as they are.
void DecodeScreenImage(std::span<const std::uint8_t> image, std::uint8_t x, std::uint8_t y,
                       std::uint16_t count);

}  // namespace installer

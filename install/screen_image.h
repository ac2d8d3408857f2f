// The decoder of coded screen images: characters, color changes, line breaks and
// runs, expanded into screen cells.
#pragma once

#include <cstdint>
#include <span>

namespace installer {

// Expands `count` bytes of a coded screen image onto the screen from column x,
// row y, with PutCell only: the cursor and the current colors stay as they are.
void DecodeScreenImage(std::span<const std::uint8_t> image, std::uint8_t x, std::uint8_t y,
                       std::uint16_t count);

}  // namespace installer

// The decoder of coded screen images: characters, color changes, line breaks and
// runs, expanded into screen cells.
#pragma once

#include <cstdint>
#include <span>

#include "console/console.h"

namespace installer {

// Where the decoder stores a cell: column x (1-80) and row y (1-25), never a
// position off the screen.
using CellSink = void (*)(std::uint8_t x, std::uint8_t y, console::Cell cell);

// Expands `count` bytes of a coded screen image from column x, row y into `sink`,
// by default the console's screen through PutCell. Cells only: the cursor and the
// current colors stay as they are.
void DecodeScreenImage(std::span<const std::uint8_t> image, std::uint8_t x, std::uint8_t y,
                       std::uint16_t count, CellSink sink = console::PutCell);

}  // namespace installer

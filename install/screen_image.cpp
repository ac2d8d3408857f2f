// Placeholder until the image decoder lands.
#include "screen.h"

namespace installer {

void DecodeScreenImage(std::span<const std::uint8_t>, std::uint8_t, std::uint8_t, std::uint16_t) {}

}  // namespace installer

// The installer's title screen: the header bar, the rule and the color chart.
#pragma once

#include <array>
#include <cstdint>

namespace installer {

// The color chart as a coded screen image, expanded at run time.
extern const std::array<std::uint8_t, 374> ColorChartImage;

void DrawTitleScreen();

}  // namespace installer

// The installer's title screen: the header bar, the rule and the color chart.
#pragma once

#include <array>
#include <cstdint>

namespace installer {

// The color chart as a coded screen image, expanded at run time onto rows 4 to 20
// from column 4.
extern const std::array<std::uint8_t, 374> ColorChartImage;

// Draws the header bar with the title on row 1, the rule on row 2 and the chart.
// Leaves the cursor at column 1 of row 2 and the colors white on blue.
void DrawTitleScreen();

}  // namespace installer

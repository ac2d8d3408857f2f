// Placeholder until the title screen lands.
#include "title_screen.h"

namespace installer {

const std::array<std::uint8_t, 374> ColorChartImage{};
void DrawTitleScreen() {}

}  // namespace installer

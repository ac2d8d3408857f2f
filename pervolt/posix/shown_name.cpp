/*
 * Leaves the conversion to the console, which takes names as typed text.
 */
#include "shown_name.h"

#include "console/console.h"

namespace pervolt {

std::string ShownName(std::string_view name) { return console::TypedTextAsCp437(name); }

}  // namespace pervolt

#include "shown_name.h"

namespace pervolt {

std::string ShownName(std::string_view name) { return std::string(name); }

}  // namespace pervolt

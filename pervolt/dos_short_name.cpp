#include "dos_short_name.h"

#include <algorithm>

namespace pervolt {

std::string DosShortName(std::string_view name) {
    const std::size_t dot = name.find('.');
    std::string stored(name.substr(0, std::min<std::size_t>(dot, 8)));
    if (dot == std::string_view::npos) return stored;
    const std::string_view extension = name.substr(dot + 1);
    const std::string_view kept = extension.substr(0, std::min<std::size_t>(extension.find('.'), 3));
    if (!kept.empty()) stored.append(".").append(kept);
    return stored;
}

}  // namespace pervolt

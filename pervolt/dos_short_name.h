// The name DOS stores for a name a program asks it for.
#pragma once

#include <string>
#include <string_view>

namespace pervolt {

// DOS keeps at most 8 bytes before the first dot and at most 3 after it, up to a
// second dot; a name without a dot gets none, and a dot with nothing after it is
// dropped. Every DOS program that asks for `name` gets the entry of this name.
// The bytes are kept as given: case is the caller's.
std::string DosShortName(std::string_view name);

}  // namespace pervolt

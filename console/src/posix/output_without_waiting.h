// The last bytes for a terminal that may not take them: written only as far as it
// takes them at once. Used on the way out, from a signal handler too.
#pragma once

#include <cstddef>
#include <string_view>

namespace console::standard_streams {

// Writes what standard output takes at once, without waiting. A terminal that takes
// nothing first loses what it holds but has not shown yet (TCOFLUSH), so that the
// last bytes, which give it its modes back, fit. Returns how many were written.
// Async-signal-safe.
std::size_t WriteWithoutWaiting(std::string_view bytes);

}  // namespace console::standard_streams

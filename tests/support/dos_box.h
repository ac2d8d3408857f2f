// Debian's dosbox (0.74) as the tests run it: headless, with two host directories
// as its drives C: and D:, a few commands, then its end. It writes nothing outside
// the directories given, and takes a second or so.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// Why dosbox cannot run here, or nothing when it can.
std::optional<std::string> DosBoxUnavailable();

struct DosBoxRun {
    int status = -1;     // as RunPiped reports it
    std::string output;  // what dosbox itself said, for a failure's message
};

// Runs `commands` (DOS command lines) in dosbox with `c` as C: and `d` as D:, C:
// the current drive; its configuration and home are in `home`.
DosBoxRun RunDosBox(const std::filesystem::path& home, const std::filesystem::path& c,
                    const std::filesystem::path& d, const std::vector<std::string>& commands);

// A DOS program (a .COM file) that reads the file DOS finds for `from` and writes
// what it read to a new file `to` (both DOS names, at most 63 bytes); where the open
// or the read of `from` fails, `to` holds "E" and the DOS error code's byte instead
// (2: file not found).
std::string DosCopyProgram(std::string_view from, std::string_view to);

}  // namespace test_support

// The ANSI file the converter runs of the benchmarks are given: a screen clear and
// one colored line, as a board's news file might start.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace bench {

inline constexpr const char* kAnsiNewsFileName = "NEWS.ANS";
inline constexpr std::string_view kAnsiNewsFileBytes = "\x1b[2J\x1b[1;33mNews of the day\x1b[0m\r\n";

// Writes it into `directory`; false if it could not be written whole.
inline bool WriteAnsiNewsFile(const std::string& directory) {
    std::string path = directory + "/" + kAnsiNewsFileName;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool whole = std::fwrite(kAnsiNewsFileBytes.data(), 1, kAnsiNewsFileBytes.size(), file) == kAnsiNewsFileBytes.size();
    return std::fclose(file) == 0 && whole;
}

}  // namespace bench

// Placeholder until line editing lands: characters and Enter only.
#include <string>

#include "console/console.h"
#include "console_core.h"
#include "keyboard.h"

namespace console {

std::optional<std::string> ReadLine() {
    std::string line;
    for (;;) {
        core::CheckBreak();
        int key = keyboard::NextKey();
        if (key == keyboard::kBreakKey) core::Break();
        if (key == keyboard::kEndOfInput) {
            if (line.empty()) return std::nullopt;
            WriteLine();
            return line;
        }
        if (key == 0x0D) {
            WriteLine();
            return line;
        }
        if (key >= 0x20 && line.size() < 126) {
            line += static_cast<char>(key);
            WriteText(line.substr(line.size() - 1));
        }
    }
}

}  // namespace console

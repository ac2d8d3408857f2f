// Placeholder until the key decoder lands: bytes are keys, headless bursts only.
#include "keyboard.h"

#include <deque>
#include <string>

namespace console::keyboard {
namespace {
std::deque<std::string> bursts;
}

void Open(bool) {}
bool Interactive() { return false; }

int NextKey() {
    while (!bursts.empty() && bursts.front().empty()) bursts.pop_front();
    if (bursts.empty()) return kEndOfInput;
    int key = static_cast<unsigned char>(bursts.front().front());
    bursts.front().erase(0, 1);
    if (key == 0x03) return kBreakKey;
    return key;
}

void StartHeadless() { bursts.clear(); }
void AddHeadlessBurst(std::string_view bytes) { bursts.emplace_back(bytes); }

}  // namespace console::keyboard

#include <windows.h>

#include "standard_streams.h"

namespace console::standard_streams {

// Handles are not numbered from the lowest free one: a missing standard handle
// cannot be taken by a file the program opens.
void OpenMissing() {}

void Write(std::string_view bytes) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written == 0) {
            return;  // the reader is gone; nothing more can be shown
        }
        bytes.remove_prefix(written);
    }
}

}  // namespace console::standard_streams

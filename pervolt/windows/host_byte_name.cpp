#include <windows.h>

#include "host_dos_name.h"
#include "wide_text.h"

namespace pervolt {

// A program that hands the DOS bytes to Windows' byte calls names the file with
// the ANSI code page's characters for them.
std::string HostByteName(std::string_view dosName) {
    if (dosName.empty()) return {};
    const int size = static_cast<int>(dosName.size());
    std::wstring wide(dosName.size(), L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, dosName.data(), size, wide.data(), size);
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return BytesFromWide(wide);
}

}  // namespace pervolt

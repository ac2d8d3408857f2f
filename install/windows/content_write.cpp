#include "content_write.h"

#include "failed_call.h"
#include "settings_content.h"

namespace installer {

IoOutcome WriteContent(HANDLE file, std::string_view content, std::size_t from, Where where) {
    for (std::size_t at = from; at < content.size();) {
        OVERLAPPED offset{};
        offset.Offset = static_cast<DWORD>(at);
        DWORD written = 0;
        DWORD error = 0;
        if (!WriteFile(file, content.data() + at, static_cast<DWORD>(content.size() - at), &written,
                       where == Where::AtOffsets ? &offset : nullptr)) {
            error = GetLastError();
        } else if (written == 0) {
            error = ERROR_DISK_FULL;
        }
        if (error != 0) return Failed(error, IoStep::Write, LineAtOffset(content, at));
        at += written;
    }
    return {};
}

}  // namespace installer

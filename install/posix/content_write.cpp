#include "content_write.h"

#include <unistd.h>

#include <cerrno>

#include "console/file_wait.h"
#include "settings_content.h"

namespace installer {

IoOutcome WriteContent(int fd, std::string_view content, bool atStart) {
    std::size_t done = 0;
    while (done < content.size()) {
        const char* from = content.data() + done;
        const std::size_t count = content.size() - done;
        ssize_t written = atStart ? ::pwrite(fd, from, count, static_cast<off_t>(done)) : ::write(fd, from, count);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && !atStart && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A FIFO or device may take its bytes slowly or never.
            console::WaitUntilWritable(console::FileHandle{fd});
            continue;
        }
        if (written <= 0) {
            return FailedWith(written < 0 ? errno : ENOSPC, IoStep::Write, LineAtOffset(content, done));
        }
        done += static_cast<std::size_t>(written);
    }
    return {};
}

}  // namespace installer

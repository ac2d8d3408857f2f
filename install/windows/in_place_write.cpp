#include "in_place_write.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

#include "content_write.h"
#include "failed_call.h"
#include "reparse_point.h"
#include "retry_while_held.h"
#include "settings_content.h"
#include "settings_file_name.h"

namespace installer {
namespace {

// Waits for the lock on the whole file that every installer takes to write in
// place, tried again while another run holds it (retry_while_held.h), for at most
// kLockPatience: then the lock violation is the outcome. A Ctrl-Break or a
// termination meanwhile ends the program there, the old file as it was. A file
// system without byte-range locks is written without.
DWORD LockWholeFile(HANDLE file) {
    const DWORD error = files::RetryWhileHeldFor(
        [&]() -> DWORD {
            OVERLAPPED whole{};
            const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
            return LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole) ? 0 : GetLastError();
        },
        ERROR_LOCK_VIOLATION, files::kLockPatience);
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return 0;
    return error;
}

// Writes the content over the start of a locked file and cuts it to length, once
// the file has the room: a file that must grow gets its last byte first, so that
// where it cannot grow nothing of it has changed.
IoOutcome WriteOverLockedFile(HANDLE file, std::string_view content) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return Failed(GetLastError(), IoStep::Open);
    if (static_cast<std::uint64_t>(size.QuadPart) < content.size()) {
        if (IoOutcome room = WriteContent(file, content, content.size() - 1); room.code != 0) return room;
    }
    if (IoOutcome written = WriteContent(file, content); written.code != 0) return written;
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(content.size());
    if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
        return Failed(GetLastError(), IoStep::Write, LineAtOffset(content, content.size()));
    }
    if (!FlushFileBuffers(file)) return Failed(GetLastError(), IoStep::Flush);
    return {};
}

}  // namespace

IoOutcome WriteInPlace(std::string_view content, files::FileHandle file) {
    // A pipe's flush would wait, heard by nothing, until its reader has read
    // everything, and other devices do not support one.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        IoOutcome written = WriteContent(file.Get(), content, 0, Where::AsTheDeviceTakesIt);
        if (written.code != 0) return written;
        if (DWORD error = file.Close()) return Failed(error, IoStep::Close);
        return {};
    }
    if (DWORD error = LockWholeFile(file.Get())) return Failed(error, IoStep::Open);
    IoOutcome written = WriteOverLockedFile(file.Get(), content);
    OVERLAPPED whole{};
    UnlockFileEx(file.Get(), 0, MAXDWORD, MAXDWORD, &whole);
    if (written.code != 0) return written;
    if (DWORD error = file.Close()) return Failed(error, IoStep::Close);
    return {};
}

IoOutcome CreateInPlace(std::string_view content, bool link) {
    if (link) return RefusedWith(kAccessDenied, IoStep::Open, std::string(kLinkCause));
    files::FileHandle file = files::OpenShared(kSettingsFilePath, GENERIC_WRITE, CREATE_NEW, kNewInPlaceFlags);
    if (!file) return Failed(GetLastError(), IoStep::Open);
    // One that took the name meanwhile is not followed either.
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(file.Get(), FileAttributeTagInfo, &info, sizeof info)) {
        return Failed(GetLastError(), IoStep::Open);
    }
    if (IsLink(info)) return RefusedWith(kAccessDenied, IoStep::Open, std::string(kLinkCause));
    return WriteInPlace(content, std::move(file));
}

}  // namespace installer

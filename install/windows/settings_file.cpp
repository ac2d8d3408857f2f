// Writing "TALVN.CFG" on Windows so that a failure part-way (a full disk, a write
// error, a crash, a power loss) never costs the previous settings, and so that the
// file keeps what others rely on:
//
// 1. The existing file must take writes. It is opened for writing (and for being
//    replaced) without being cut or created and without following a link: a
//    read-only file, a directory of that name and a file that another program holds
//    without sharing write and delete access are refused with the open's error and
//    stay as they were. A symbolic link (any reparse point that stands for another
//    name) is not followed: the new file takes the link's place, and whatever it
//    leads to is never opened. Every open of the name opens a link itself
//    (reparse_point.h).
// 2. The new content goes to a fresh file beside it (temporary_file.h), made with the old file's
//    hidden, system and not-indexed attributes and flushed to the disk. ReplaceFileW
//    then puts it in the old file's place, keeping the old file's attributes, ACL,
//    alternate streams and creation time; it cannot write through, hence the flush.
//    It works by name, once our handle on the old file is closed: whoever may change
//    the directory could put another file under the name just before it.
//    Where there was no file of its own under the name, MoveFileExW (written
//    through) gives the new file the name. Other names of the old file (hard links)
//    keep the old content.
// 3. Where the directory takes no new file, or the old file takes writes but may
//    not be replaced, it is written in place (in_place_write.h; a link then is
//    refused, since only a new file could take its place). Every installer writes in place under
//    a lock on the whole file, so two runs write one after the other. First the room
//    is made: a file that must grow gets its last byte first, so that a file that
//    cannot grow to the new length is refused before any of its bytes changes. Then
//    the whole content goes over its start and the file is cut to length: it always
//    begins with six whole lines, the old or the new.
//
// A console event cannot end the program between the steps: its handler only notes
// it, and the console acts at its next operation, after the file is in place. Only
// the wait for another run's lock ends early, before anything is written.
#include <windows.h>

#include <string>
#include <utility>

#include "content_write.h"
#include "error_numbers.h"
#include "failed_call.h"
#include "in_place_write.h"
#include "io_failure.h"
#include "open_file.h"
#include "reparse_point.h"
#include "settings_content.h"
#include "settings_file.h"
#include "temporary_file.h"

namespace installer {
namespace {

// What the new file takes over from the old one's attributes. Read-only is never
// among them: such a file is refused.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// An open refused as "access denied", named by what stands there: a directory or a
// read-only file (both still code 005), else the refusal as it came.
DWORD DeniedFor(const wchar_t* name) {
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return ERROR_ACCESS_DENIED;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return static_cast<DWORD>(kErrorIsDirectory);
    if (attributes & FILE_ATTRIBUTE_READONLY) return ERROR_FILE_READ_ONLY;
    return ERROR_ACCESS_DENIED;
}

// What stands under the name, opened for writing.
struct OldFile {
    FileHandle file;         // empty where the name holds no file of its own: none, or a link
    bool link = false;       // a link stands under the name
    bool replaceable = false;  // opened with the right to be replaced
    bool disk = false;       // a file of data, not a device answering to the name
    DWORD attributes = 0;
};

// Returns 0 with `old` filled in, or the error that refuses the file.
DWORD OpenOldFile(OldFile& old) {
    old.file = files::OpenShared(kSettingsFilePath, GENERIC_WRITE | DELETE, OPEN_EXISTING, kOldFileFlags);
    old.replaceable = true;
    if (!old.file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return 0;
        if (error != ERROR_ACCESS_DENIED) return error;
        if (const DWORD denied = DeniedFor(kSettingsFilePath); denied != ERROR_ACCESS_DENIED) return denied;
        // It may still take writes where it may not be replaced.
        old.file = files::OpenShared(kSettingsFilePath, GENERIC_WRITE, OPEN_EXISTING, kOldFileFlags);
        if (!old.file) return GetLastError();
        old.replaceable = false;
    }
    old.disk = GetFileType(old.file.Get()) == FILE_TYPE_DISK;
    if (!old.disk) return 0;
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(old.file.Get(), FileAttributeTagInfo, &info, sizeof info)) return GetLastError();
    if (IsLink(info)) {
        old.file = FileHandle();  // a link: its place is taken, its target left alone
        old.link = true;
        return 0;
    }
    old.attributes = info.FileAttributes;
    return 0;
}

IoOutcome ReplaceSettingsFile(const InstallSettings& settings) {
    const std::string content = SettingsFileContent(settings);
    OldFile old;
    if (DWORD error = OpenOldFile(old)) return Failed(error, IoStep::Open);
    if (old.file && (!old.disk || !old.replaceable)) return WriteInPlace(content, std::move(old.file));

    TemporaryFile temporary;
    DWORD error = 0;
    const DWORD kept = old.attributes & kKeptAttributes;
    FileHandle file = temporary.Create(kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, error);
    if (!file) {
        // The directory takes no new file; the file itself may still take writes.
        if (error == ERROR_ACCESS_DENIED) {
            return old.file ? WriteInPlace(content, std::move(old.file)) : CreateInPlace(content, old.link);
        }
        return Failed(error, IoStep::CreateTemporary);
    }
    if (IoOutcome written = WriteContent(file.Get(), content); written.code != 0) return written;
    if (IoOutcome closed = FlushAndClose(std::move(file)); closed.code != 0) return closed;
    if (!old.file) {
        if (DWORD moved = temporary.MoveTo(kSettingsFilePath, MOVEFILE_REPLACE_EXISTING)) return Failed(moved, IoStep::Rename);
        return {};
    }
    // Our own handle on the old file would stand in the replace's way.
    old.file = FileHandle();
    return temporary.Replace(kSettingsFilePath);
}

}  // namespace

void WriteSettingsFile(const InstallSettings& settings) { StopOnIoFailure(ReplaceSettingsFile(settings)); }

}  // namespace installer

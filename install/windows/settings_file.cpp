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
//    leads to is never opened. Every open of the name opens a link itself.
// 2. The new content goes to a fresh file beside it, made with the old file's
//    hidden, system and not-indexed attributes and flushed to the disk. ReplaceFileW
//    then puts it in the old file's place, keeping the old file's attributes, ACL,
//    alternate streams and creation time; it cannot write through, hence the flush.
//    It works by name, once our handle on the old file is closed: whoever may change
//    the directory could put another file under the name just before it.
//    Where there was no file of its own under the name, MoveFileExW (written
//    through) gives the new file the name. Other names of the old file (hard links)
//    keep the old content.
// 3. Where the directory takes no new file, or the old file takes writes but may
//    not be replaced, it is written in place (a link then is refused: only a new
//    file could take its place; a device or pipe gets the content as a stream). Every installer writes in place under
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
#include <string_view>
#include <utility>

#include "error_numbers.h"
#include "io_failure.h"
#include "open_file.h"
#include "retry_while_held.h"
#include "settings_content.h"
#include "settings_file.h"

namespace installer {
namespace {

// With its directory part: a replace may take the directory for a file of its own
// from the name.
constexpr const wchar_t* kFileName = L".\\TALVN.CFG";

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Every open of the name opens what stands there, a link itself rather than what it
// leads to.
constexpr DWORD kOldFileFlags = FILE_FLAG_OPEN_REPARSE_POINT;
constexpr DWORD kNewInPlaceFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

constexpr std::string_view kLinkCause =
    "a link, which is never followed, where the directory takes no new file to stand in its place";

// What the new file takes over from the old one's attributes. Read-only is never
// among them: such a file is refused.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

FileHandle OpenForWriting(const wchar_t* name, DWORD access, DWORD disposition, DWORD flags) {
    return FileHandle(CreateFileW(name, access, kShareAll, nullptr, disposition, flags, nullptr));
}

IoOutcome Failed(DWORD error, IoStep step, std::uint16_t part = 0) {
    return FailedWith(static_cast<int>(error), step, part);
}

// An open refused as "access denied", named by what stands there: a directory or a
// read-only file (both still code 005), else the refusal as it came.
DWORD DeniedFor(const wchar_t* name) {
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return ERROR_ACCESS_DENIED;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return static_cast<DWORD>(kErrorIsDirectory);
    if (attributes & FILE_ATTRIBUTE_READONLY) return ERROR_FILE_READ_ONLY;
    return ERROR_ACCESS_DENIED;
}

// A reparse point that stands for another name: a symbolic link, a junction.
bool IsLink(const FILE_ATTRIBUTE_TAG_INFO& info) {
    return (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(info.ReparseTag);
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
    old.file = OpenForWriting(kFileName, GENERIC_WRITE | DELETE, OPEN_EXISTING, kOldFileFlags);
    old.replaceable = true;
    if (!old.file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return 0;
        if (error != ERROR_ACCESS_DENIED) return error;
        if (const DWORD denied = DeniedFor(kFileName); denied != ERROR_ACCESS_DENIED) return denied;
        // It may still take writes where it may not be replaced.
        old.file = OpenForWriting(kFileName, GENERIC_WRITE, OPEN_EXISTING, kOldFileFlags);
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

// Writes `content` from byte `from` to its end, each byte at its own offset in the
// file (or, for a device, where the device takes it); a write that takes nothing
// counts as a full disk. On failure, the outcome names the line the write stopped in.
enum class Where { AtOffsets, AsTheDeviceTakesIt };

IoOutcome WriteContent(HANDLE file, std::string_view content, std::size_t from = 0,
                       Where where = Where::AtOffsets) {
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

IoOutcome FlushAndClose(FileHandle file) {
    if (!FlushFileBuffers(file.Get())) return Failed(GetLastError(), IoStep::Flush);
    if (DWORD error = file.Close()) return Failed(error, IoStep::Close);
    return {};
}

// A name for the new content that no other run picks; CREATE_NEW keeps a clash harmless.
std::wstring TemporaryName(int attempt) {
    static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned long long mix = GetTickCount64() ^
                             (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                             static_cast<unsigned long long>(attempt);
    std::wstring name = L".\\.TALVN.CFG.";
    for (int i = 0; i < 6; ++i) {
        mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
        name += kLetters[(mix >> 56) % (sizeof kLetters / sizeof kLetters[0] - 1)];
    }
    return name;
}

// The new file beside the old one, until it is put in place; removed on every other
// way out of its scope but one: where the old file has already left its name and
// the new one cannot take it, the new one stays as the only copy of the settings,
// named in the cause.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() {
        if (!name_.empty()) DeleteFileW(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Returns the open file, or an empty handle with the error in `error`.
    FileHandle Create(DWORD attributes, DWORD& error) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::wstring name = TemporaryName(attempt);
            FileHandle file = OpenForWriting(name.c_str(), GENERIC_WRITE, CREATE_NEW, attributes);
            if (file) {
                name_ = std::move(name);
                return file;
            }
            error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return FileHandle();
        }
        return FileHandle();
    }

    // Gives the file the name where no file of its own stands (a link there is
    // replaced as a name). Returns 0 or the error; on success nothing is left to remove.
    DWORD MoveTo(const wchar_t* target, DWORD flags) {
        if (!MoveFileExW(name_.c_str(), target, flags | MOVEFILE_WRITE_THROUGH)) return GetLastError();
        name_.clear();
        return 0;
    }

    // Puts the file in the place of the file `target`, which it then is to the file
    // system: its attributes, ACL, streams and creation time.
    IoOutcome Replace(const wchar_t* target) {
        if (ReplaceFileW(target, name_.c_str(), nullptr, 0, nullptr, nullptr)) {
            name_.clear();
            return {};
        }
        const DWORD error = GetLastError();
        // Removed by another program since it was opened, or gone from the name in
        // a replace that could not finish: the name is free for the new file.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
            error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            return TakeFreedName(target);
        }
        return Failed(error, IoStep::Rename);
    }

private:
    // Gives the file the name the old one has left. Where another file has taken
    // it meanwhile, that file stays and the new one goes. Where the name cannot be
    // given, the new file stays, the only copy of the new settings, and the cause
    // names it so that it can be put in place by hand.
    IoOutcome TakeFreedName(const wchar_t* target) {
        std::string kept;  // ASCII (TemporaryName), without the directory part
        for (wchar_t c : std::wstring_view(name_).substr(2)) kept += static_cast<char>(c);
        const DWORD error = MoveTo(target, 0);
        if (error == 0) return {};
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            return RefusedWith(kHardwareFailure, IoStep::Rename, "replaced by another program meanwhile, and left as it is");
        }
        name_.clear();
        IoOutcome failed = Failed(error, IoStep::Rename);
        failed.cause = CauseFor(static_cast<int>(error)) + "; the new settings are in the hidden file " + kept +
                       ": rename it to TALVN.CFG";
        return failed;
    }

    std::wstring name_;
};

// Waits for the lock on the whole file that every installer takes to write in
// place, tried again while another run holds it (retry_while_held.h), for at most
// kLockPatience: then the lock violation is the outcome. A Ctrl-Break or a
// termination meanwhile ends the program there, the old file as it was. A file
// system without byte-range locks is written without.
DWORD LockWholeFile(HANDLE file) {
    const DWORD error = RetryWhileHeldFor(
        [&]() -> DWORD {
            OVERLAPPED whole{};
            const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
            return LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole) ? 0 : GetLastError();
        },
        ERROR_LOCK_VIOLATION, kLockPatience);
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

// The settings file written where it stands.
IoOutcome WriteInPlace(std::string_view content, FileHandle file) {
    // A device or pipe answering to the name has no start to write over, no length
    // to cut, no lock to take and nothing to flush to a disk: a pipe's flush would
    // wait, heard by nothing, until its reader has read everything, and others do
    // not support one.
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

// In place where the name held no file of its own: a new file made under the name,
// never through a link. A link there is refused: only a new file the directory
// takes could stand in its place, and writing in place would write what it leads
// to. One that takes the name meanwhile is not followed either, and the file opened
// is looked at before a byte is written.
IoOutcome CreateInPlace(std::string_view content, bool link) {
    if (link) return RefusedWith(kAccessDenied, IoStep::Open, std::string(kLinkCause));
    FileHandle file = OpenForWriting(kFileName, GENERIC_WRITE, CREATE_NEW, kNewInPlaceFlags);
    if (!file) return Failed(GetLastError(), IoStep::Open);
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(file.Get(), FileAttributeTagInfo, &info, sizeof info)) {
        return Failed(GetLastError(), IoStep::Open);
    }
    if (IsLink(info)) return RefusedWith(kAccessDenied, IoStep::Open, std::string(kLinkCause));
    return WriteInPlace(content, std::move(file));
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
        if (DWORD moved = temporary.MoveTo(kFileName, MOVEFILE_REPLACE_EXISTING)) return Failed(moved, IoStep::Rename);
        return {};
    }
    // Our own handle on the old file would stand in the replace's way.
    old.file = FileHandle();
    return temporary.Replace(kFileName);
}

}  // namespace

void WriteSettingsFile(const InstallSettings& settings) { StopOnIoFailure(ReplaceSettingsFile(settings)); }

}  // namespace installer

// Writing "TALVN.CFG" on Windows so that a failure part-way (a full disk, a write
// error, a crash, a power loss) never costs the previous settings:
//
// 1. The existing file must take writes. It is opened for writing without being cut
//    or created, so a read-only file or a directory of that name is refused with the
//    open's error and stays as it was.
// 2. The new content goes to a fresh file beside it, is flushed to the disk and
//    moved over the old file in one step (MoveFileExW, written through).
// 3. Where the directory takes no new file but the file itself takes writes, the
//    file is written in place instead: the whole content over its start, then cut
//    to length.
//
// A console event cannot end the program between the steps: its handler only notes
// it, and the console acts at its next operation, after the file is in place.
#include <windows.h>

#include <string>
#include <utility>

#include "io_failure.h"
#include "open_file.h"
#include "settings_content.h"
#include "settings_file.h"

namespace installer {
namespace {

constexpr const wchar_t* kFileName = L"TALVN.CFG";

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileHandle OpenForWriting(const wchar_t* name, DWORD disposition) {
    return FileHandle(
        CreateFileW(name, GENERIC_WRITE, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

IoOutcome Failed(DWORD error, IoStep step, std::uint16_t part = 0) {
    return FailedWith(static_cast<int>(error), step, part);
}

// Writes `content` whole from where the handle stands; a write that takes nothing
// counts as a full disk. On failure, the outcome names the line the write stopped in.
IoOutcome WriteContent(HANDLE file, std::string_view content) {
    std::string_view rest = content;
    while (!rest.empty()) {
        DWORD written = 0;
        DWORD error = 0;
        if (!WriteFile(file, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr)) {
            error = GetLastError();
        } else if (written == 0) {
            error = ERROR_DISK_FULL;
        }
        if (error != 0) return Failed(error, IoStep::Write, LineAtOffset(content, content.size() - rest.size()));
        rest.remove_prefix(written);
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
    std::wstring name = L".TALVN.CFG.";
    for (int i = 0; i < 6; ++i) {
        mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
        name += kLetters[(mix >> 56) % (sizeof kLetters / sizeof kLetters[0] - 1)];
    }
    return name;
}

// The new file beside the old one, until it is moved into place; removed on every
// other way out of its scope.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() {
        if (!name_.empty()) DeleteFileW(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Returns the open file, or an empty handle with the error in `error`.
    FileHandle Create(DWORD& error) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::wstring name = TemporaryName(attempt);
            FileHandle file = OpenForWriting(name.c_str(), CREATE_NEW);
            if (file) {
                name_ = std::move(name);
                return file;
            }
            error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return FileHandle();
        }
        return FileHandle();
    }

    // Moves the file over `target`; on success nothing is left to remove.
    DWORD MoveOver(const wchar_t* target) {
        if (!MoveFileExW(name_.c_str(), target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return GetLastError();
        }
        name_.clear();
        return 0;
    }

private:
    std::wstring name_;
};

// The settings file written where it stands: the whole content over its start, then
// cut to the content's length, so that it always begins with six whole lines, the
// old ones or the new.
IoOutcome WriteInPlace(std::string_view content, FileHandle file) {
    if (!file) {
        file = OpenForWriting(kFileName, CREATE_ALWAYS);
        if (!file) return Failed(GetLastError(), IoStep::Open);
    }
    // The handle stands at offset 0.
    if (IoOutcome written = WriteContent(file.Get(), content); written.code != 0) return written;
    // A device answering to the name has no length to cut.
    if (GetFileType(file.Get()) == FILE_TYPE_DISK && !SetEndOfFile(file.Get())) {
        return Failed(GetLastError(), IoStep::Write, LineAtOffset(content, content.size()));
    }
    return FlushAndClose(std::move(file));
}

IoOutcome ReplaceSettingsFile(const InstallSettings& settings) {
    const std::string content = SettingsFileContent(settings);
    FileHandle existing = OpenForWriting(kFileName, OPEN_EXISTING);
    if (!existing && GetLastError() != ERROR_FILE_NOT_FOUND) return Failed(GetLastError(), IoStep::Open);
    // A device answering to the name has no content to replace.
    if (existing && GetFileType(existing.Get()) != FILE_TYPE_DISK)
        return WriteInPlace(content, std::move(existing));

    TemporaryFile temporary;
    DWORD error = 0;
    FileHandle file = temporary.Create(error);
    if (!file) {
        // The directory takes no new file; the file itself may still take writes.
        if (ErrorCodeFor(static_cast<int>(error)) == kAccessDenied)
            return WriteInPlace(content, std::move(existing));
        return Failed(error, IoStep::CreateTemporary);
    }
    if (IoOutcome written = WriteContent(file.Get(), content); written.code != 0) return written;
    if (IoOutcome closed = FlushAndClose(std::move(file)); closed.code != 0) return closed;
    // Our own handle on the old file would keep the move from replacing it.
    existing = FileHandle();
    if (DWORD moved = temporary.MoveOver(kFileName)) return Failed(moved, IoStep::Rename);
    return {};
}

}  // namespace

void WriteSettingsFile(const InstallSettings& settings) { StopOnIoFailure(ReplaceSettingsFile(settings)); }

}  // namespace installer

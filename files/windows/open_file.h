// An open file that closes itself: its handle, owned.
#pragma once

#include <windows.h>

#include <utility>

namespace files {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            if (*this) CloseHandle(handle_);
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    ~FileHandle() {
        if (*this) CloseHandle(handle_);
    }

    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

    // Closes now, for a close whose failure matters: 0, or the error.
    DWORD Close() { return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) ? 0 : GetLastError(); }

private:
    HANDLE handle_;
};

// `name` opened or created as `disposition` says, sharing every access with other
// programs, so that they go on reading, writing and renaming it meanwhile.
inline FileHandle OpenShared(const wchar_t* name, DWORD access, DWORD disposition, DWORD flags) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    return FileHandle(CreateFileW(name, access, kShareAll, nullptr, disposition, flags, nullptr));
}

// The platform's self-closing open file, by the name code shared with POSIX uses.
using OpenFile = FileHandle;

}  // namespace files

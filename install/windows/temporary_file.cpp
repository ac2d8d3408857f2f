#include "temporary_file.h"

#include <utility>

#include "failed_call.h"

namespace installer {
namespace {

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

}  // namespace

IoOutcome FlushAndClose(FileHandle file) {
    if (!FlushFileBuffers(file.Get())) return Failed(GetLastError(), IoStep::Flush);
    if (DWORD error = file.Close()) return Failed(error, IoStep::Close);
    return {};
}

TemporaryFile::~TemporaryFile() {
    if (!name_.empty()) DeleteFileW(name_.c_str());
}

FileHandle TemporaryFile::Create(DWORD attributes, DWORD& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = TemporaryName(attempt);
        FileHandle file = files::OpenShared(name.c_str(), GENERIC_WRITE, CREATE_NEW, attributes);
        if (file) {
            name_ = std::move(name);
            return file;
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return FileHandle();
    }
    return FileHandle();
}

DWORD TemporaryFile::MoveTo(const wchar_t* target, DWORD flags) {
    if (!MoveFileExW(name_.c_str(), target, flags | MOVEFILE_WRITE_THROUGH)) return GetLastError();
    name_.clear();
    return 0;
}

DWORD TemporaryFile::Replace(const wchar_t* target) {
    if (ReplaceFileW(target, name_.c_str(), nullptr, 0, nullptr, nullptr)) {
        name_.clear();
        return 0;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) return error;
    // The old file has left the name and the new one has not taken it.
    if (const DWORD moved = MoveTo(target, 0)) {
        name_.clear();
        return moved;
    }
    return 0;
}

}  // namespace installer

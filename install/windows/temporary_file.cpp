#include "temporary_file.h"

#include <string>
#include <string_view>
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

IoOutcome TemporaryFile::Replace(const wchar_t* target) {
    if (ReplaceFileW(target, name_.c_str(), nullptr, 0, nullptr, nullptr)) {
        name_.clear();
        return {};
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
        error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        return TakeFreedName(target);
    }
    return Failed(error, IoStep::Rename);
}

IoOutcome TemporaryFile::TakeFreedName(const wchar_t* target) {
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

}  // namespace installer

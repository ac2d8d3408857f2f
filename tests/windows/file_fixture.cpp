// The tests' hand on a file as a Windows program has it, under Wine beside the
// programs:
//
//   file_fixture hold PATH SHARING [lock]
//       opens PATH for reading and writing, granting other programs the sharing in
//       SHARING (letters r read, w write, d delete; "-" for none) and, with "lock",
//       takes an exclusive lock on the whole file as the installer does for its
//       in-place write. Writes "held" and a line end to standard output once it
//       holds the file, and holds it until standard input ends. Where the open or
//       the lock fails it writes "error N" (the Windows error) and exits 1.
//   file_fixture attributes PATH
//       writes the file's attributes as a hexadecimal number ("0x26").
//   file_fixture set-attributes PATH LETTERS
//       gives the file the attributes named by LETTERS (h hidden, s system, r
//       read-only, a archive), only those.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void Put(const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int Failed() {
    Put("error " + std::to_string(GetLastError()) + "\n");
    return 1;
}

DWORD Letters(const wchar_t* letters, const wchar_t* names, const DWORD* values) {
    DWORD bits = 0;
    for (const wchar_t* c = letters; *c != L'\0'; ++c) {
        if (const wchar_t* at = std::wcschr(names, *c)) bits |= values[at - names];
    }
    return bits;
}

int Hold(const wchar_t* path, const wchar_t* sharing, bool lock) {
    static constexpr DWORD kSharing[] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, Letters(sharing, L"rwd", kSharing), nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Failed();
    OVERLAPPED whole{};
    if (lock && !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) return Failed();
    Put("held\n");
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    }
    CloseHandle(file);
    return 0;
}

int SetAttributes(const wchar_t* path, const wchar_t* letters) {
    static constexpr DWORD kAttributes[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_READONLY,
                                            FILE_ATTRIBUTE_ARCHIVE};
    const DWORD attributes = Letters(letters, L"hsra", kAttributes);
    if (!SetFileAttributesW(path, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL)) return Failed();
    return 0;
}

int ShowAttributes(const wchar_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return Failed();
    char text[16];
    std::snprintf(text, sizeof text, "0x%lx\n", static_cast<unsigned long>(attributes));
    Put(text);
    return 0;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"hold" && (argc == 4 || (argc == 5 && std::wcscmp(argv[4], L"lock") == 0)))
        return Hold(argv[2], argv[3], argc == 5);
    if (command == L"attributes" && argc == 3) return ShowAttributes(argv[2]);
    if (command == L"set-attributes" && argc == 4) return SetAttributes(argv[2], argv[3]);
    Put("usage: file_fixture hold PATH SHARING [lock] | attributes PATH | set-attributes PATH LETTERS\n");
    return 2;
}

// The tests' window into a Windows console under Wine, where what a pseudo-terminal
// shows of the console is only Wine's rendering of it, which loses colors. It reads
// the console itself, as a program on it sees it:
//
//   read_console NAME.exe
//       attaches to the console of the running program NAME.exe and prints its screen
//       on standard output.
//   read_console --run SCREEN_FILE
//       runs the command line in the environment variable READ_CONSOLE_COMMAND (a
//       program's name first, the rest exactly as the program is to get it) on this
//       console, waits for it to end, writes the console's screen as the program left
//       it to SCREEN_FILE and exits with the program's exit status. Before it starts
//       the program it creates SCREEN_FILE.started, empty: this helper runs. Where the
//       environment variable READ_CONSOLE_ATTRIBUTE holds a hex attribute, the console's
//       text attribute is set to it first: the colors the program finds at its start.
//
// The screen, one item a line:
//   window LEFT TOP RIGHT BOTTOM
//   cursor X Y                    (0-based, in the console's buffer)
//   row Y CCCC/AA CCCC/AA ...     (each row of the window: UTF-16 character/attribute, hex)
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Put(HANDLE out, const std::string& text) {
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The screen of `console` in the format above, or "" when it cannot be read.
std::string DescribeScreen(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console, &info)) return "";
    const SMALL_RECT window = info.srWindow;
    const int columns = window.Right - window.Left + 1, rows = window.Bottom - window.Top + 1;
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns) * rows);
    SMALL_RECT region = window;
    if (!ReadConsoleOutputW(console, cells.data(),
                            COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)}, COORD{0, 0},
                            &region)) {
        return "";
    }
    char item[64];
    std::snprintf(item, sizeof item, "window %d %d %d %d\ncursor %d %d\n", window.Left, window.Top,
                  window.Right, window.Bottom, info.dwCursorPosition.X, info.dwCursorPosition.Y);
    std::string text = item;
    for (int y = 0; y < rows; ++y) {
        std::snprintf(item, sizeof item, "row %d", y);
        text += item;
        for (int x = 0; x < columns; ++x) {
            const CHAR_INFO& cell = cells[static_cast<std::size_t>(y) * columns + x];
            std::snprintf(item, sizeof item, " %04X/%02X", static_cast<unsigned>(cell.Char.UnicodeChar),
                          static_cast<unsigned>(cell.Attributes & 0xFF));
            text += item;
        }
        text += '\n';
    }
    return text;
}

HANDLE OpenConsoleScreen() {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

DWORD FindProcess(const char* name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (_stricmp(entry.szExeFile, name) == 0) found = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    return found;
}

int ReadProgramScreen(const char* name) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD pid = FindProcess(name);
    if (pid == 0) {
        Put(out, "no such process\n");
        return 3;
    }
    FreeConsole();
    if (!AttachConsole(pid)) {
        Put(out, "cannot attach: error " + std::to_string(GetLastError()) + "\n");
        return 4;
    }
    std::string screen = DescribeScreen(OpenConsoleScreen());
    if (screen.empty()) {
        Put(out, "cannot read the screen: error " + std::to_string(GetLastError()) + "\n");
        return 5;
    }
    Put(out, screen);
    return 0;
}

// The console's Ctrl-C is the program's; this process only waits for it.
BOOL WINAPI IgnoreControl(DWORD) { return TRUE; }

int RunProgram(const wchar_t* screenFile) {
    SetConsoleCtrlHandler(IgnoreControl, TRUE);
    std::wstring command(32768, L'\0');
    DWORD length =
        GetEnvironmentVariableW(L"READ_CONSOLE_COMMAND", command.data(), static_cast<DWORD>(command.size()));
    if (length == 0 || length >= command.size()) return 119;
    command.resize(length);
    wchar_t attribute[8];
    DWORD attributeLength = GetEnvironmentVariableW(L"READ_CONSOLE_ATTRIBUTE", attribute, 8);
    if (attributeLength > 0 && attributeLength < 8) {
        HANDLE screen = OpenConsoleScreen();
        SetConsoleTextAttribute(screen, static_cast<WORD>(std::wcstoul(attribute, nullptr, 16)));
        CloseHandle(screen);
    }
    // The program gets this process's standard handles, whatever they are.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    // The harness waits for this before it types: Wine's launcher, which starts this
    // helper, now and then fails to (see wine_console.cpp).
    const HANDLE started = CreateFileW((std::wstring(screenFile) + L".started").c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (started == INVALID_HANDLE_VALUE) return 123;
    CloseHandle(started);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return 120;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 121;
    GetExitCodeProcess(process.hProcess, &status);
    std::string screen = DescribeScreen(OpenConsoleScreen());
    HANDLE file =
        CreateFileW(screenFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 122;
    Put(file, screen);
    CloseHandle(file);
    return static_cast<int>(status);
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc == 3 && std::wcscmp(argv[1], L"--run") == 0) return RunProgram(argv[2]);
    if (argc == 2) {
        char name[MAX_PATH];
        WideCharToMultiByte(CP_ACP, 0, argv[1], -1, name, sizeof name, nullptr, nullptr);
        return ReadProgramScreen(name);
    }
    Put(GetStdHandle(STD_OUTPUT_HANDLE), "usage: read_console NAME.exe | read_console --run SCREEN_FILE\n");
    return 2;
}

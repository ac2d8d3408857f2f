#include "dos_box.h"

#include <unistd.h>

#include <chrono>
#include <fstream>

#include "run_piped.h"

namespace test_support {
namespace {

constexpr const char* kDosBox = "/usr/bin/dosbox";

// No sound device, no window: the dummy drivers. -exit does not end it with them;
// an EXIT command does.
constexpr const char* kConfiguration =
    "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[cpu]\ncycles=max\n[dosbox]\ncaptures=.\n";

}  // namespace

std::optional<std::string> DosBoxUnavailable() {
    if (::access(kDosBox, X_OK) != 0) return "dosbox is missing (scripts/run-tests installs Debian's dosbox)";
    return std::nullopt;
}

DosBoxRun RunDosBox(const std::filesystem::path& home, const std::filesystem::path& c,
                    const std::filesystem::path& d, const std::vector<std::string>& commands) {
    const std::filesystem::path configuration = home / "dosbox.conf";
    std::ofstream(configuration) << kConfiguration;
    std::vector<std::string> argv = {"/usr/bin/env",           "HOME=" + home.string(), "SDL_VIDEODRIVER=dummy",
                                     "SDL_AUDIODRIVER=dummy",  kDosBox,                 "-conf",
                                     configuration.string(),   "-c",                    "mount c " + c.string(),
                                     "-c",                     "mount d " + d.string(), "-c",
                                     "c:"};
    for (const std::string& command : commands) argv.insert(argv.end(), {"-c", command});
    argv.insert(argv.end(), {"-c", "exit"});
    PipedRunOptions options;
    options.cwd = home.string();
    options.deadline = std::chrono::seconds(60);
    const PipedRun run = RunPiped(argv, options);
    return {run.status, run.output};
}

// The program, as nasm assembles it (org 100h):
//
//   0100 BA 60 01        mov dx, from         ; the name at 0160
//   0103 B8 00 3D        mov ax, 3D00h        ; open, for reading
//   0106 CD 21           int 21h
//   0108 72 17           jc fail
//   010A 89 C3           mov bx, ax
//   010C B4 3F           mov ah, 3Fh          ; read up to 32 KB to 1000h
//   010E B9 00 80        mov cx, 8000h
//   0111 BA 00 10        mov dx, 1000h
//   0114 CD 21           int 21h
//   0116 72 09           jc fail
//   0118 A3 50 01        mov [len], ax
//   011B B4 3E           mov ah, 3Eh          ; close
//   011D CD 21           int 21h
//   011F EB 0E           jmp write
//   0121 C6 06 00 10 45  fail: mov byte [1000h], 'E'
//   0126 A2 01 10        mov [1001h], al      ; the error code
//   0129 C7 06 50 01 02 00 mov word [len], 2
//   012F B4 3C           write: mov ah, 3Ch   ; create `to`
//   0131 31 C9           xor cx, cx
//   0133 BA A0 01        mov dx, to           ; the name at 01A0
//   0136 CD 21           int 21h
//   0138 72 11           jc done
//   013A 89 C3           mov bx, ax
//   013C B4 40           mov ah, 40h          ; write [len] bytes from 1000h
//   013E 8B 0E 50 01     mov cx, [len]
//   0142 BA 00 10        mov dx, 1000h
//   0145 CD 21           int 21h
//   0147 B4 3E           mov ah, 3Eh
//   0149 CD 21           int 21h
//   014B B8 00 4C        done: mov ax, 4C00h  ; end
//   014E CD 21           int 21h
//   0150 00 00           len: dw 0
//   0152-015F            zeros
//   0160                 from: 64 bytes, the name and zeros
//   01A0                 to: 64 bytes, the name and zeros
std::string DosCopyProgram(std::string_view from, std::string_view to) {
    static const unsigned char kCode[] = {
        0xBA, 0x60, 0x01, 0xB8, 0x00, 0x3D, 0xCD, 0x21, 0x72, 0x17, 0x89, 0xC3, 0xB4, 0x3F, 0xB9, 0x00,
        0x80, 0xBA, 0x00, 0x10, 0xCD, 0x21, 0x72, 0x09, 0xA3, 0x50, 0x01, 0xB4, 0x3E, 0xCD, 0x21, 0xEB,
        0x0E, 0xC6, 0x06, 0x00, 0x10, 0x45, 0xA2, 0x01, 0x10, 0xC7, 0x06, 0x50, 0x01, 0x02, 0x00, 0xB4,
        0x3C, 0x31, 0xC9, 0xBA, 0xA0, 0x01, 0xCD, 0x21, 0x72, 0x11, 0x89, 0xC3, 0xB4, 0x40, 0x8B, 0x0E,
        0x50, 0x01, 0xBA, 0x00, 0x10, 0xCD, 0x21, 0xB4, 0x3E, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21,
    };
    constexpr std::size_t kSlot = 0x40;
    std::string program(reinterpret_cast<const char*>(kCode), sizeof kCode);
    program.resize(0x60, '\0');
    for (std::string_view name : {from, to}) {
        std::string slot(name.substr(0, kSlot - 1));
        slot.resize(kSlot, '\0');
        program += slot;
    }
    return program;
}

}  // namespace test_support

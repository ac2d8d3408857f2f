// How a host file name stands for a DOS name: DOS layers differ in how they spell
// the bytes 0x80-0xFF of a DOS name on the host, and the news file must be where
// the board's DOS layer looks for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pervolt {

enum class DosNameForm {
    // The DOS byte itself: what a program using the host's byte calls makes of it.
    // POSIX: the byte unchanged. Windows: the ANSI code page's character for it.
    Bytes,
    // The character the byte is in code page 437, in UTF-8 where names are bytes;
    // on Windows that character, which the converter carries as UTF-8.
    Utf8,
};

// The environment variable that chooses the form: "bytes" or "utf-8".
inline constexpr const char* kDosNamesVariable = "ORVANE_DOS_NAMES";

// Without a setting: the byte on POSIX (what the distributions' DOS layer uses, and
// names pass as bytes there); code page 437's character on Windows (8 characters
// of the OEM code page, an 8.3 name to Windows itself, so no short name is made).
#ifdef _WIN32
inline constexpr DosNameForm kDefaultDosNameForm = DosNameForm::Utf8;
#else
inline constexpr DosNameForm kDefaultDosNameForm = DosNameForm::Bytes;
#endif

// The form a setting names, if it names one (case and '-'/'_' do not matter); an
// empty setting is no setting.
std::optional<DosNameForm> DosNameFormNamed(std::string_view setting);

// The form the environment chooses. A setting it does not know is told on standard
// error and chooses none: the caller ends, before it looks at any file, rather than
// put the news file where the board's DOS layer may not look.
std::optional<DosNameForm> DosNameFormOfEnvironment();

// The host's name for the DOS name `dosName` (code page 437 bytes) in `form`.
std::string HostDosName(std::string_view dosName, DosNameForm form);

// The Bytes form, which is the platform's own (posix/ or windows/).
std::string HostByteName(std::string_view dosName);

}  // namespace pervolt

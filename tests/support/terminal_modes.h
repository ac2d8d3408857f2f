// A terminal's line settings as tcgetattr reads them, the fields `stty -g` shows:
// what a program changes when it takes its input raw, and must give back.
#pragma once

#include <termios.h>

#include <array>
#include <iosfwd>
#include <string>

namespace pty_terminal {

struct TerminalModes {
    tcflag_t c_iflag = 0, c_oflag = 0, c_cflag = 0, c_lflag = 0;  // on Linux c_cflag holds the speed
    std::array<cc_t, NCCS> c_cc{};

    static TerminalModes Of(const termios& attributes);
    friend bool operator==(const TerminalModes&, const TerminalModes&) = default;
};

// "iflag 0x500 ICRNL IXON; oflag 0x5 OPOST ONLCR; ...; cc 03:1c:7f:...": each
// field in hex with the names of the flags it sets, for failure messages.
std::string Describe(const TerminalModes& modes);
std::ostream& operator<<(std::ostream& out, const TerminalModes& modes);

}  // namespace pty_terminal

/*
 * Copies a terminal's settings out of a termios into a comparable value and turns that value into
 * one line of text. Describe builds the line from Field, once for each of the four flag words,
 * then adds the character size and the control characters itself. Nothing here touches a terminal
 * or keeps state.
 */
#include "terminal_modes.h"

#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <utility>

namespace pty_terminal {
namespace {

using Flag = std::pair<tcflag_t, const char*>;

std::string Field(const char* name, tcflag_t value, std::initializer_list<Flag> flags) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%#lx", static_cast<unsigned long>(value));
    std::string text = std::string(name) + " " + hex;
    // A set bit that the list lacks gets no name but still shows in the hex value.
    for (const auto& [bit, flag] : flags)
        if ((value & bit) == bit && bit != 0) text += std::string(" ") + flag;
    return text;
}

}  // namespace

TerminalModes TerminalModes::Of(const termios& attributes) {
    TerminalModes modes;
    modes.c_iflag = attributes.c_iflag;
    modes.c_oflag = attributes.c_oflag;
    modes.c_cflag = attributes.c_cflag;
    modes.c_lflag = attributes.c_lflag;
    // The built-in array cannot be assigned to a std::array, hence the loop. Whatever else a
    // termios holds is dropped, so comparisons ignore it.
    for (std::size_t i = 0; i < modes.c_cc.size(); ++i) modes.c_cc[i] = attributes.c_cc[i];
    return modes;
}

std::string Describe(const TerminalModes& modes) {
    std::string text =
        Field("iflag", modes.c_iflag,
              {{IGNBRK, "IGNBRK"}, {BRKINT, "BRKINT"}, {IGNPAR, "IGNPAR"}, {PARMRK, "PARMRK"},
               {INPCK, "INPCK"}, {ISTRIP, "ISTRIP"}, {INLCR, "INLCR"}, {IGNCR, "IGNCR"},
               {ICRNL, "ICRNL"}, {IXON, "IXON"}, {IXANY, "IXANY"}, {IXOFF, "IXOFF"},
#ifdef IMAXBEL
               {IMAXBEL, "IMAXBEL"},
#endif
#ifdef IUTF8
               {IUTF8, "IUTF8"},
#endif
              });
    text += "; " + Field("oflag", modes.c_oflag, {{OPOST, "OPOST"}, {ONLCR, "ONLCR"}, {OCRNL, "OCRNL"},
                                                  {ONOCR, "ONOCR"}, {ONLRET, "ONLRET"}});
    // The size is a value of several bits, not a flag: on Linux CS8 (0x30) contains CS6 (0x10) and
    // CS7 (0x20), so Field would name all three, and CS5, being 0, never.
    const tcflag_t size = modes.c_cflag & CSIZE;
    text += "; " + Field("cflag", modes.c_cflag,
                         {{CSTOPB, "CSTOPB"}, {CREAD, "CREAD"}, {PARENB, "PARENB"}, {PARODD, "PARODD"},
                          {HUPCL, "HUPCL"}, {CLOCAL, "CLOCAL"}});
    text += size == CS8 ? " CS8" : size == CS7 ? " CS7" : size == CS6 ? " CS6" : " CS5";
    text += "; " + Field("lflag", modes.c_lflag,
                         {{ISIG, "ISIG"}, {ICANON, "ICANON"}, {ECHO, "ECHO"}, {ECHOE, "ECHOE"},
                          {ECHOK, "ECHOK"}, {ECHONL, "ECHONL"}, {NOFLSH, "NOFLSH"}, {TOSTOP, "TOSTOP"},
#ifdef ECHOCTL
                          {ECHOCTL, "ECHOCTL"},
#endif
#ifdef ECHOKE
                          {ECHOKE, "ECHOKE"},
#endif
                          {IEXTEN, "IEXTEN"}});
    text += "; cc";
    for (std::size_t i = 0; i < modes.c_cc.size(); ++i) {
        // Two hex digits and the terminating null fit, as cc_t is one byte.
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned>(modes.c_cc[i]));
        text += (i == 0 ? " " : ":") + std::string(byte);
    }
    return text;
}

// GoogleTest prints values through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& out, const TerminalModes& modes) { return out << Describe(modes); }

}  // namespace pty_terminal

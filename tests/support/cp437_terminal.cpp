/*
 * Keeps a table of the UTF-8 glyph for each of the 256 bytes and uses it both ways: from sent
 * bytes to what a terminal draws, and from a drawn glyph back to its byte. The table is built on
 * the first call of Glyphs, by unpacking the system's charmap, and then shared for the rest of the
 * process. If building it throws, the next call tries again.
 */
#include "cp437_terminal.h"

#include <cstdio>
#include <memory>
#include <regex>
#include <stdexcept>

#include "pc_glyphs.h"

namespace cp437_terminal {
namespace {

// The stand-ins the README lists for 0x00-0x1F, then 0x7F.
constexpr std::string_view kStandIns = " oo****.#o#oo***><|!PS-|^v><+-^v^";

// Handles code points up to U+FFFF, which is enough for the four hex digits the charmap pattern
// accepts. U+2588 becomes E2 96 88.
std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::array<std::string, 256> ReadCharmap() {
    std::array<std::string, 256> glyphs;
    std::unique_ptr<FILE, int (*)(FILE*)> in(popen("gzip -dc /usr/share/i18n/charmaps/IBM437.gz", "r"), pclose);
    if (!in) throw std::runtime_error("cannot read the IBM437 charmap");
    // A line starting "<U00C7> /x80 " puts C3 87, the UTF-8 of U+00C7, at index 0x80. Lines of
    // another form are passed over.
    const std::regex line(R"(^<U([0-9A-Fa-f]{4})>\s+/x([0-9A-Fa-f]{2})\s)");
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, in.get()) != nullptr) {
        std::cmatch match;
        if (!std::regex_search(buffer, match, line)) continue;
        int byte = std::stoi(match[2].str(), nullptr, 16);
        glyphs[static_cast<std::size_t>(byte)] = Utf8(static_cast<char32_t>(std::stoul(match[1].str(), nullptr, 16)));
    }
    // The charmap has the control codes there: a BBS terminal draws the PC's graphics.
    for (int b = 0; b < 0x20; ++b) glyphs[static_cast<std::size_t>(b)] = pc_screen::Glyph(static_cast<std::uint8_t>(b));
    glyphs[0x7F] = pc_screen::Glyph(0x7F);
    // popen succeeds even when gzip cannot read the file, so an unfilled entry is what reveals a
    // missing or incomplete charmap.
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (glyphs[static_cast<std::size_t>(b)].empty()) throw std::runtime_error("IBM437 charmap lacks a byte");
    }
    return glyphs;
}

bool ActedOn(unsigned char byte) {
    return byte == 0x00 || byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0D || byte == 0x1B;
}

}  // namespace

const std::array<std::string, 256>& Glyphs() {
    static const std::array<std::string, 256> glyphs = ReadCharmap();
    return glyphs;
}

std::string AsCp437Terminal(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (ActedOn(byte) || (byte >= 0x20 && byte < 0x7F)) out += c;
        else out += Glyphs()[byte];
    }
    return out;
}

int ByteOfGlyph(std::string_view utf8) {
    if (utf8.empty() || utf8 == " ") return 0x20;
    // The printable range is searched first, so it wins if a low byte has the same glyph.
    for (int b = 0x20; b < 0x100; ++b) {
        if (Glyphs()[static_cast<std::size_t>(b)] == utf8) return b;
    }
    for (int b = 1; b < 0x20; ++b) {
        if (Glyphs()[static_cast<std::size_t>(b)] == utf8) return b;
    }
    return -1;
}

char SentForByte(std::uint8_t byte) {
    if (byte < 0x20) return kStandIns[byte];
    if (byte == 0x7F) return kStandIns[0x20];
    if (byte == 0xFF) return ' ';
    return static_cast<char>(byte);
}

std::string StrayBytes(std::string_view bytes, bool asciiOnly) {
    std::string found;
    int count = 0;
    for (std::size_t i = 0; i < bytes.size() && count < 8; ++i) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1B && i + 1 < bytes.size()) {
            if (bytes[i + 1] == '[') {
                // For ESC [ 3 1 m the scan stops at "m", and the outer loop then steps past it. An
                // unfinished sequence runs to the end of the input and is not reported.
                std::size_t end = i + 2;
                while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
                i = end;
            } else {
                ++i;
            }
            continue;
        }
        // A carriage return outside a sequence counts as stray: at offset 5 it adds "byte 13 at 5;
        // ". So does an ESC that is the very last byte.
        bool stray = (byte < 0x20 && byte != 0x07 && byte != 0x0A) || byte == 0x7F || (asciiOnly && byte >= 0x80);
        if (!stray) continue;
        ++count;
        found += "byte " + std::to_string(byte) + " at " + std::to_string(i) + "; ";
    }
    return found;
}

}  // namespace cp437_terminal

/*
 * Plays scripted input through a KeyDecoder and compares the keys that come out. Decode gives each
 * script a fresh decoder, passes its bytes one by one to Feed and its pauses to WaitRanOut, and
 * gathers the keys of both calls in one list. Three tests are tables of such scripts: UTF-8 input
 * at a terminal, piped input, and terminals with one byte a character. The fourth test drives the
 * decoder directly, to see when it asks its caller to wait.
 */
#include "key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard.h"

namespace console::keyboard {
namespace {

// A step of input: the bytes of one read, or nullopt for the short wait running out.
using Step = std::optional<std::string>;
constexpr auto kWait = std::nullopt;

// The decoder is set up before its first byte. With the default KeyBytes the tables expect UTF-8,
// so C3 A9 comes out as the one key 0x82. Two strings in a row with no kWait between them reach
// the decoder as one run of bytes, since Feed sees no read boundary; only kWait tells it that time
// has passed.
std::vector<int> Decode(const std::vector<Step>& steps, const KeyBytes& keyBytes = {}, bool fromTerminal = true) {
    KeyDecoder decoder;
    decoder.SetKeyBytes(keyBytes);
    decoder.SetFromTerminal(fromTerminal);
    std::vector<int> keys;
    auto take = [&](const Keys& k) { keys.insert(keys.end(), k.begin(), k.end()); };
    for (const Step& step : steps) {
        if (!step) {
            take(decoder.WaitRanOut());
            continue;
        }
        for (char byte : *step) take(decoder.Feed(static_cast<std::uint8_t>(byte)));
    }
    return keys;
}

// A failed comparison prints the name, which is what tells the rows apart.
struct Case {
    const char* name;
    std::vector<Step> steps;  // every case ends with the wait running out
    std::vector<int> keys;
};

TEST(KeyDecoder, BytesToKeys) {
    // Arrows, function keys and Alt combinations yield no key, so many rows end in a plain letter
    // that shows where normal reading resumes. Broken UTF-8 is not lost: F0 9F 98 followed by an
    // arrow gives those three bytes as keys, then nothing for the arrow. A whole character that
    // the code page lacks is dropped instead. Literals such as "\xC3" "a" are split because a hex
    // escape would otherwise take the letter as another digit.
    const Case cases[] = {
        {"ascii", {"aZ 9~"}, {'a', 'Z', ' ', '9', '~'}},
        {"arrows", {"\x1b[A\x1b[B\x1b[C\x1b[Dx"}, {'x'}},
        {"application arrows", {"\x1bOA\x1bODx"}, {'x'}},
        {"modified arrow", {"\x1b[1;5Cx"}, {'x'}},
        {"function keys", {"\x1bOP\x1b[15~\x1b[24;2~\x1b[[Ax"}, {'x'}},
        {"csi with intermediate", {"\x1b[2 qx"}, {'x'}},
        {"alt letter", {"\x1bxy"}, {'y'}},
        {"alt backspace and alt enter", {"\x1b\x7f\x1b\ry"}, {'y'}},
        {"alt beyond ascii", {"\x1b\xC3\xA9y"}, {'y'}},
        {"alt arrow as esc esc", {"\x1b\x1b[Ay"}, {'y'}},
        {"lone esc after the wait", {"ab\x1b", kWait}, {'a', 'b', 0x1B}},
        {"esc then keys typed later", {"\x1b", kWait, "[A"}, {0x1B, '[', 'A'}},
        {"wait drops an unfinished sequence", {"\x1b[1;", kWait, "x"}, {'x'}},
        {"utf-8 in code page 437", {"\xC3\xA9\xE2\x96\x92\xE2\x82\xA7"}, {0x82, 0xB1, 0x9E}},
        {"utf-8 the code page lacks", {"\xC3\x83\xE2\x82\xAC\xF0\x9F\x98\x80x"}, {'x'}},
        {"code page 437 byte", {"\x82\xB1"}, {0x82, 0xB1}},
        {"lead then non-continuation", {"\xC3" "a"}, {0xC3, 'a'}},
        {"broken three-byte", {"\xE2\x96" "A"}, {0xE2, 0x96, 'A'}},
        {"broken four-byte", {"\xF0\x9F\x98\x1b[Ax"}, {0xF0, 0x9F, 0x98, 'x'}},
        {"overlong form", {"\xC0\x80\xE0\x80"}, {0xC0, 0x80, 0xE0, 0x80}},
        {"lone lead after the wait", {"\xC3", kWait}, {0xC3}},
        {"split csi", {"\x1b[", "1;5", "Cx"}, {'x'}},
        {"split after esc", {"\x1b", "[A", "x"}, {'x'}},
        {"split utf-8", {"\xE2\x96", "\x92"}, {0xB1}},
        {"osc with bel", {"\x1b]11;rgb:0000/0000/0000\x07x"}, {'x'}},
        {"osc with st", {"\x1b]0;title\x1b\\x"}, {'x'}},
        {"split osc", {"\x1b]0;ti", "tle\x07x"}, {'x'}},
        {"dcs", {"\x1bP1$r0m\x1b\\x"}, {'x'}},
        {"bracketed paste", {"\x1b[200~hi\rthere\x1b[201~"}, {'h', 'i', 0x0D, 't', 'h', 'e', 'r', 'e'}},
        {"cr lf counts once", {"a\r\nb"}, {'a', 0x0D, 'b'}},
        {"cr lf split", {"a\r", "\nb"}, {'a', 0x0D, 'b'}},
        {"lf alone and lf cr", {"\n\r"}, {0x0D, 0x0D}},
        {"cr cr", {"\r\r"}, {0x0D, 0x0D}},
        {"backspace as del or bs", {"\x7f\x08"}, {0x08, 0x08}},
        {"control keys", {"\x01\x04\x06\x13\x1a\x09"}, {0x01, 0x04, 0x06, 0x13, 0x1A, 0x09}},
        {"ctrl-c", {"a\x03"}, {'a', kBreakKey}},
        {"ctrl-c inside a sequence", {"\x1b[1\x03"}, {kBreakKey}},
        {"ctrl-c inside a string", {"\x1b]0;t\x03x"}, {kBreakKey, 'x'}},
        {"control byte cuts a sequence short", {"\x1b[1\rx"}, {0x0D, 'x'}},
    };
    for (const Case& c : cases) {
        std::vector<Step> steps = c.steps;
        // Bytes still held at the end come out here or are discarded, so a lone Esc or lead byte
        // shows in the comparison. The rows are const, hence the copy.
        steps.push_back(kWait);
        EXPECT_EQ(Decode(steps), c.keys) << c.name;
    }
}

// The caller waits briefly only while Waiting(); otherwise it blocks without a
// timeout, so an idle program uses no CPU.
TEST(KeyDecoder, WaitsOnlyWhileSomethingIsHeld) {
    // Returns the keys of the last byte alone; those of earlier bytes are overwritten.
    auto feed = [](KeyDecoder& decoder, std::string_view bytes) {
        Keys last;
        for (char byte : bytes) last = decoder.Feed(static_cast<std::uint8_t>(byte));
        return last;
    };
    // A carriage return counts as done even though a line feed after it must be swallowed: its key
    // is given at once, and remembering it must not make the caller wait.
    for (std::string_view done : {"ab", "\x1b[A", "\r", "\xC3\xA9", "\x1b]0;t\x07"}) {
        KeyDecoder decoder;
        feed(decoder, done);
        EXPECT_FALSE(decoder.Waiting()) << testing::PrintToString(std::string(done));
    }
    for (std::string_view held : {"\x1b", "\x1b[1", "\x1bO", "\x1b]0;t", "\x1b]0;t\x1b", "\xC3", "\xE2\x96"}) {
        KeyDecoder decoder;
        EXPECT_TRUE(feed(decoder, held).empty());
        EXPECT_TRUE(decoder.Waiting()) << testing::PrintToString(std::string(held));
        // One expired wait must settle whatever is held, or the caller would go on waking up for
        // input that never comes.
        decoder.WaitRanOut();
        EXPECT_FALSE(decoder.Waiting()) << testing::PrintToString(std::string(held));
    }
}

// From a pipe or a file nothing tells which bytes came together: a line end always
// ends the line, an Esc before it is the Esc key. The rest is read as at a terminal,
// where an Esc with the line end is Alt-Enter.
TEST(KeyDecoder, PipedInputEndsEveryLine) {
    // The first and last rows feed the same bytes and differ only in fromTerminal: six keys from a
    // pipe, but four at a terminal, where Esc and the line feed together yield none. Of two Escs
    // before a line end, one key is expected.
    const struct {
        const char* name;
        bool fromTerminal;
        std::vector<Step> steps;
        std::vector<int> keys;
    } cases[] = {
        {"esc before lf", false, {"abc\x1b\nd"}, {'a', 'b', 'c', 0x1B, 0x0D, 'd'}},
        {"esc before cr lf", false, {"ab\x1b\r\nc"}, {'a', 'b', 0x1B, 0x0D, 'c'}},
        {"two escs before lf", false, {"\x1b\x1b\n"}, {0x1B, 0x0D}},
        {"esc before lf in the next read", false, {"ab\x1b", "\nc"}, {'a', 'b', 0x1B, 0x0D, 'c'}},
        {"alt letter and arrow", false, {"\x1bx\x1b[Ay"}, {'y'}},
        {"lone esc at the end", false, {"ab\x1b", kWait}, {'a', 'b', 0x1B}},
        {"at a terminal alt-enter", true, {"abc\x1b\nd"}, {'a', 'b', 'c', 'd'}},
    };
    for (const auto& c : cases) {
        std::vector<Step> steps = c.steps;
        steps.push_back(kWait);
        EXPECT_EQ(Decode(steps, {}, c.fromTerminal), c.keys) << c.name;
    }
}

// One byte a character, through the table of the terminal's encoding: a code page
// 437 terminal's bytes as they are (C3 89 two characters), an 8-bit locale's mapped,
// a byte the table lacks dropped; controls, sequences and Alt as with UTF-8.
TEST(KeyDecoder, SingleByteTerminals) {
    // The false turns UTF-8 decoding off. Entry i of high is the key for byte 0x80 + i, and 0
    // there means that the byte gives no key.
    KeyBytes cp437{false, {}};
    for (int i = 0; i < 128; ++i) cp437.high[i] = static_cast<std::uint8_t>(0x80 + i);
    KeyBytes latin1{false, {}};
    // E9 is entry 0x69, the one entry filled in. All others stay 0, which is why 85 and C0 vanish
    // in the last row.
    latin1.high[0xE9 - 0x80] = 0x82;
    // Bytes that would be leads in UTF-8 must not be held back here: E2 comes out as a key before
    // the Ctrl-C, and C3 does not join with 89.
    const struct {
        const char* name;
        const KeyBytes& table;
        std::vector<Step> steps;
        std::vector<int> keys;
    } cases[] = {
        {"C3 89 is two characters", cp437, {"\xC3\x89"}, {0xC3, 0x89}},
        {"every high byte", cp437, {"\x80\xFF\xE0\xA0"}, {0x80, 0xFF, 0xE0, 0xA0}},
        {"lead byte then Ctrl-C", cp437, {"\xE2\x03"}, {0xE2, kBreakKey}},
        {"editing keys", cp437, {"\xB0\x7F\x08\x1b", kWait, "\x01\r"}, {0xB0, 0x08, 0x08, 0x1B, 0x01, 0x0D}},
        {"arrow between characters", cp437, {"\x82\x1b[D\x82"}, {0x82, 0x82}},
        {"alt with a high byte", cp437, {"\x1b\x82y"}, {'y'}},
        {"mapped byte", latin1, {"Caf\xE9"}, {'C', 'a', 'f', 0x82}},
        {"unmapped byte dropped", latin1, {"a\x85\xC0" "b"}, {'a', 'b'}},
    };
    for (const auto& c : cases) {
        std::vector<Step> steps = c.steps;
        steps.push_back(kWait);
        // Leaves fromTerminal at its default of true, so Esc before a high byte is Alt and both
        // are dropped.
        EXPECT_EQ(Decode(steps, c.table), c.keys) << c.name;
    }
}

}  // namespace
}  // namespace console::keyboard

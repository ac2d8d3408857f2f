// How a run chooses its terminal encoding, from the environment it really gets:
// the forcing variable, the terminal type and the locale (made with localedef where
// the machine lacks it), each row a whole environment.
#include "encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "encoded_screens.h"
#include "temporary_directory.h"

namespace console::encoding {
namespace {

struct Row {
    const char* setting;  // ORVANE_CHARSET, nullptr: unset
    const char* locale;   // LC_ALL
    const char* term;     // TERM, nullptr: unset
    Charset charset;
    bool utf8Keys;
};

const char* Name(Charset c) { return c == Charset::Utf8 ? "utf-8" : c == Charset::Cp437 ? "cp437" : "ascii"; }

void Set(const char* name, const char* value) {
    if (value == nullptr) ::unsetenv(name);
    else ::setenv(name, value, 1);
}

class EncodingChoice : public testing::Test {
protected:
    static void SetUpTestSuite() {
        locales_ = new test_support::TemporaryDirectory;
        std::string why;
        if (!encoded_screens::MakeLocale(locales_->Path().string(), "ISO-8859-1", why) ||
            !encoded_screens::MakeLocale(locales_->Path().string(), "IBM437", why)) {
            missing_ = why;
        }
    }
    static void TearDownTestSuite() { delete locales_; }

    void SetUp() override {
        if (missing_) GTEST_SKIP() << *missing_;
        ::setenv("LOCPATH", locales_->Path().c_str(), 1);
        ::unsetenv("LANG");
        ::unsetenv("LC_CTYPE");
    }
    void TearDown() override {
        for (const char* name : {"LOCPATH", "LC_ALL", "LC_CTYPE", "LANG", kCharsetVariable}) ::unsetenv(name);
    }

    static inline test_support::TemporaryDirectory* locales_ = nullptr;
    static inline std::optional<std::string> missing_;
};

TEST_F(EncodingChoice, EachEnvironmentGetsItsMode) {
    const char* term = std::getenv("TERM");
    const std::string savedTerm = term != nullptr ? term : "";
    const Row rows[] = {
        // A BBS terminal's type comes before the locale, which is often only the
        // default of the system logged in to.
        {nullptr, "C.UTF-8", "syncterm", Charset::Cp437, false},
        {nullptr, "en_US.ISO-8859-1", "syncterm", Charset::Cp437, false},
        {nullptr, "C.UTF-8", "ansi-bbs", Charset::Cp437, false},
        {nullptr, "C", "pcansi-25", Charset::Cp437, false},
        {nullptr, "C.UTF-8", "ansi", Charset::Cp437, false},
        {nullptr, "POSIX", "ansi.sys", Charset::Cp437, false},
        // Else the locale decides when it names a code set.
        {nullptr, "C.UTF-8", "xterm-256color", Charset::Utf8, true},
        {nullptr, "en_US.IBM437", "xterm", Charset::Cp437, false},
        {nullptr, "en_US.ISO-8859-1", "xterm", Charset::Ascii, false},
        {nullptr, "en_US.ISO-8859-1", "ansiterm", Charset::Ascii, false},
        // A locale the machine lacks still names its code set.
        {nullptr, "de_DE.ISO-8859-15@euro", "xterm", Charset::Ascii, false},
        // The C and POSIX locales say nothing: UTF-8.
        {nullptr, "C", "xterm", Charset::Utf8, true},
        {nullptr, "POSIX", nullptr, Charset::Utf8, true},
        {nullptr, "C", "ansiterm", Charset::Utf8, true},
        {nullptr, "C", "dumb", Charset::Utf8, true},  // plain output, in UTF-8
        // The setting comes first, in any case and spelling.
        {"cp437", "C.UTF-8", "xterm", Charset::Cp437, false},
        {"CP437", "en_US.ISO-8859-1", "xterm", Charset::Cp437, false},
        {"utf-8", "en_US.ISO-8859-1", "syncterm", Charset::Utf8, true},
        {"UTF8", "C", "syncterm", Charset::Utf8, true},
        {"ascii", "C.UTF-8", "syncterm", Charset::Ascii, true},
        {"ascii", "C.UTF-8", "xterm", Charset::Ascii, true},  // the terminal still sends UTF-8 keys
        {"ascii", "en_US.ISO-8859-1", "xterm", Charset::Ascii, false},
        // A setting that names nothing, or an empty one, is not there.
        {"latin1", "C", "syncterm", Charset::Cp437, false},
        {"", "C.UTF-8", "xterm", Charset::Utf8, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "setting " << (row.setting ? row.setting : "(unset)") << ", locale "
                                        << row.locale << ", TERM " << (row.term ? row.term : "(unset)"));
        Set(kCharsetVariable, row.setting);
        Set("LC_ALL", row.locale);
        Set("TERM", row.term);
        const TerminalEncoding got = FromEnvironment();
        EXPECT_STREQ(Name(got.charset), Name(row.charset));
        EXPECT_EQ(got.keys.utf8, row.utf8Keys);
    }
    Set("TERM", term != nullptr ? savedTerm.c_str() : nullptr);
}

// Keys of a code page 437 terminal map to themselves; those of an ISO-8859-1 one to
// the code page 437 character of the same letter, where there is one.
TEST_F(EncodingChoice, KeyBytesMapToCodePage437) {
    Set(kCharsetVariable, nullptr);
    Set("LC_ALL", "en_US.IBM437");
    const TerminalEncoding cp437 = FromEnvironment();
    for (int i = 0; i < 128; ++i) EXPECT_EQ(cp437.keys.high[i], 0x80 + i);

    Set("LC_ALL", "en_US.ISO-8859-1");
    const TerminalEncoding latin1 = FromEnvironment();
    const auto key = [&](int byte) { return latin1.keys.high[byte - 0x80]; };
    EXPECT_EQ(key(0xE9), 0x82);  // e acute
    EXPECT_EQ(key(0xC4), 0x8E);  // A diaeresis
    EXPECT_EQ(key(0xDF), 0xE1);  // sharp s
    EXPECT_EQ(key(0xB0), 0xF8);  // degree sign
    EXPECT_EQ(key(0xA0), 0xFF);  // no-break space
    EXPECT_EQ(key(0x85), 0);     // a C1 control is no character
    EXPECT_EQ(key(0xC0), 0);     // A grave: not in code page 437
}

// A locale the machine lacks still gives its keys by the code set its name gives,
// whichever variable names it; one the table knows not gets ASCII keys only.
TEST_F(EncodingChoice, KeyBytesOfALocaleTheMachineLacksComeFromItsName) {
    Set(kCharsetVariable, nullptr);
    const struct {
        const char* variable;
        const char* locale;
        int byte, key;  // key 0: no character
    } rows[] = {
        {"LANG", "fr_FR.ISO-8859-1", 0xE9, 0x82},       // e acute
        {"LC_CTYPE", "fr_FR.iso88591", 0xE7, 0x87},     // c cedilla
        {"LC_ALL", "de_DE.ISO-8859-15@euro", 0xFC, 0x81},  // u diaeresis
        {"LC_ALL", "de_DE.ISO-8859-15", 0xA4, 0},       // the euro sign, not in code page 437
        {"LC_ALL", "fr_FR.ISO-8859-1", 0xA4, 0},        // the currency sign, not either
        {"LC_ALL", "de_DE.ISO-8859-15", 0xBD, 0},       // oe, where ISO-8859-1 has one half
        {"LC_ALL", "fr_FR.ISO-8859-1", 0xBD, 0xAB},     // one half
        {"LANG", "en_US.CP1252", 0x83, 0x9F},           // f with hook, at 0x80-0x9F
        {"LANG", "en_US.CP1252", 0x80, 0},              // the euro sign
        {"LANG", "fr_FR.ISO-8859-1", 0x83, 0},          // a C1 control
        {"LANG", "ru_RU.KOI8-R", 0xC1, 0},              // no table, no locale: ASCII only
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.variable << "=" << row.locale << ", byte " << row.byte);
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) Set(name, nullptr);
        Set(row.variable, row.locale);
        const TerminalEncoding got = FromEnvironment();
        EXPECT_STREQ(Name(got.charset), "ascii");
        EXPECT_FALSE(got.keys.utf8);
        EXPECT_EQ(got.keys.high[row.byte - 0x80], row.key);
        // A file name typed there shows by the same bytes.
        const std::string typed{'c', 'a', 'f', static_cast<char>(row.byte)};
        EXPECT_EQ(Cp437FromTyped(typed, got.keys), "caf" + std::string(1, row.key != 0 ? static_cast<char>(row.key) : '?'));
    }
}

}  // namespace
}  // namespace console::encoding

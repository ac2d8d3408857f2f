// The name DOS stores for a name asked for, and how a host spells a DOS name.
#include <gtest/gtest.h>

#include <string>

#include "dos_short_name.h"
#include "host_dos_name.h"
#include "news_file.h"

namespace {

TEST(DosShortName, KeepsEightBeforeTheDotAndThreeAfterIt) {
    const struct {
        std::string asked, stored;
    } cases[] = {
        {std::string(pervolt::NewsFileName), "TALVORN\xFF"},
        {"TALVN.CFG", "TALVN.CFG"},
        {"NEWS", "NEWS"},
        {"EIGHTCHR", "EIGHTCHR"},
        {"LONGERNAME.TEXT", "LONGERNA.TEX"},
        {"NAME.", "NAME"},
        {"A.B.C", "A.B"},
        {"A.TOOLONG.C", "A.TOO"},
        {".ANS", ".ANS"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pervolt::DosShortName(c.asked), c.stored) << c.asked;
    }
}

TEST(HostDosName, SpellsTheHighBytesAsTheFormSays) {
    const struct {
        std::string dos;
        pervolt::DosNameForm form;
        std::string host;
    } cases[] = {
        {"TALVORN\xFF", pervolt::DosNameForm::Utf8, "TALVORN\xC2\xA0"},
        {"TALVN.CFG", pervolt::DosNameForm::Utf8, "TALVN.CFG"},
        {"\x80\x94\xE1\xFE", pervolt::DosNameForm::Utf8, "\u00C7\u00F6\u00DF\u25A0"},
        {"TALVORN\xFF", pervolt::DosNameForm::Bytes, "TALVORN\xFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pervolt::HostDosName(c.dos, c.form), c.host) << c.dos;
    }
}

}  // namespace

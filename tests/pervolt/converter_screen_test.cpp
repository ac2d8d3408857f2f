// The converter's screens cell by cell and its tone, on the headless console:
// the colors of each row, the cleared cells' attribute and what the speaker did.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/headless.h"
#include "converter.h"
#include "file_tree.h"
#include "news_file_name.h"
#include "screen_diff.h"
#include "speaker_log.h"

namespace {

using console::Attribute;
using console::ScreenModel;
using test_support::FileTree;
using test_support::kNewsFileName;

// The current directory moved to `path` for the life of the object.
class InDirectory {
public:
    explicit InDirectory(const std::string& path) : home_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (home_ < 0 || ::chdir(path.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path;
    }
    ~InDirectory() {
        if (home_ >= 0 && ::fchdir(home_) != 0) ADD_FAILURE() << "cannot go back";
        if (home_ >= 0) ::close(home_);
    }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    int home_;
};

// The converter screen: the banner in cyan on row 1, a blank row 2 and the message
// rows from row 3 in light cyan, all on the starting background, the cursor at
// column 1 below the message.
ScreenModel Expected(Attribute start, Attribute cleared, const std::vector<std::string>& rows) {
    const Attribute background = start & 0x70;
    ScreenModel m;
    m.cells.fill({0x20, cleared});
    screen_test::Text(m.cells, 1, 1, "Conversion Program", background | 0x03);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        screen_test::Text(m.cells, 1, 3 + static_cast<int>(i), rows[i], background | 0x0B);
    }
    m.cursor = (2 + static_cast<int>(rows.size())) * console::kColumns;
    m.attribute = background | 0x0B;
    return m;
}

// Where two screens part, for the failure message: the cells, then the cursor and
// the current attribute; empty when they agree.
std::string Difference(const ScreenModel& got, const ScreenModel& want) {
    std::string out = screen_test::Differences(got.cells, want.cells);
    if (got.cursor != want.cursor) {
        out += "  cursor " + std::to_string(got.cursor) + ", want " + std::to_string(want.cursor) + "\n";
    }
    if (got.attribute != want.attribute) {
        char line[48];
        std::snprintf(line, sizeof line, "  attribute %02X, want %02X\n", got.attribute, want.attribute);
        out += line;
    }
    return out;
}

struct Case {
    const char* what;
    std::function<void(const FileTree&)> setup;  // paths under "board", the current directory
    std::vector<std::string_view> arguments;
    std::uint8_t startBackground;
    bool clearedLightGreen;  // the screens after the first open are cleared in foreground 10
    std::vector<std::string> rows;
    int status;
    bool tone;
};

void AnsiFile(const FileTree& t) { t.File("board/NEWS.ANS", "\x1b[0mnews"); }

TEST(ConverterScreen, EachOutcomeShowsItsScreenAndTone) {
    const Case cases[] = {
        {"no argument", {}, {}, 0, false, {"PERVOLT {Filename} "}, 0, true},
        {"two arguments", AnsiFile, {"NEWS.ANS", "NEWS.ANS"}, 0, false, {"PERVOLT {Filename} "}, 0, true},
        {"a missing file", {}, {"MISSING.ANS"}, 0, false, {"Ansi File Not Found"}, 0, true},
        {"a news file present",
         [](const FileTree& t) {
             AnsiFile(t);
             t.File("board/" + kNewsFileName, "old news");
         },
         {"NEWS.ANS"}, 0, true, {"Duplicate File or File Not Found"}, 0, true},
        {"renamed", AnsiFile, {"NEWS.ANS"}, 0, true, {"Renaming NEWS.ANS"}, 0, false},
        {"renamed on a blue background", AnsiFile, {"NEWS.ANS"}, 1, true, {"Renaming NEWS.ANS"}, 0, false},
        {"refused on a blue background", {}, {}, 1, false, {"PERVOLT {Filename} "}, 0, true},
        {"a name of high bytes", [](const FileTree& t) { t.File("board/\x80\x94\xE1\xFE.ANS", "x"); },
         {"\x80\x94\xE1\xFE.ANS"}, 0, true, {"Renaming \x80\x94\xE1\xFE.ANS"}, 0, false},
        {"the rename fails",
         [](const FileTree& t) {
             AnsiFile(t);
             t.Directory("board/" + kNewsFileName);
         },
         {"NEWS.ANS"}, 0, true, {"Renaming NEWS.ANS", "Rename failed: a news file is already there"}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileTree tree;
        tree.Directory("board");
        if (c.setup) c.setup(tree);
        InDirectory board(tree.Path("board"));

        console::headless::Start();
        console::SetBackground(c.startBackground);
        const Attribute start = console::headless::Screen().attribute;
        int status = -1;
        try {
            pervolt::RunConverter(c.arguments, pervolt::kDefaultDosNameForm);
        } catch (const console::headless::ProgramEnd& end) {
            status = end.status;
        }

        const Attribute cleared = c.clearedLightGreen ? (start & 0x70) | 0x0A : start;
        const ScreenModel expected = Expected(start, cleared, c.rows);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(Difference(console::headless::Screen(), expected), "");
        const auto& log = console::headless::SpeakerLog();
        if (!c.tone) {
            EXPECT_TRUE(log.empty());
            continue;
        }
        ASSERT_TRUE(test_support::IsOneBeep(log, 900, 58));
        // The tone sounds with the whole screen standing.
        EXPECT_EQ(Difference(log[0].screen, expected), "");
    }
}

}  // namespace

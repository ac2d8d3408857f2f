// The converter's outcomes as one table for both platforms' end-to-end tests: what
// each case puts on disk, what it hands the program, and the screen, status, tone
// and files it ends with. Each platform's tests make the case's files in a scene of
// their own (POSIX: scene.h; Windows: under Wine) and run the program their way.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "file_tree.h"

namespace pervolt_test {

using test_support::FileTree;
using test_support::Listing;

// Where file names are bytes (POSIX), or text carried as UTF-8 (Windows).
enum class Platform { Posix, Windows };

// The converter's messages.
extern const std::string kUsage;
extern const std::string kNotFound;
extern const std::string kDuplicate;
extern const std::string kNewsTaken;
extern const std::string kLinkWouldMislead;

// The news file's name as the file system below the tests spells it: in the form
// the converter uses without a setting, and in the other form, with the setting
// that chooses it.
const std::string& NewsFileName(Platform platform);
const std::string& OtherFormNewsFileName(Platform platform);
const std::string& OtherFormSetting(Platform platform);

// Written with designated initializers: a member left out has the value given here.
struct Outcome {
    std::string name;  // the test's name
    // Makes the files, paths relative to the tree's root. The program runs in
    // "board"; "other" is a second directory beside it.
    std::function<void(const FileTree&)> setup{};
    // What follows the program's name: the arguments as a POSIX program gets them;
    // on Windows each goes on the command line after one blank.
    std::vector<std::string> arguments{};
    // The file permissions must hold for the program, which they do not for root.
    // POSIX: a root test runs the program as user 65534; Windows: Wine runs without
    // root's override of them, or the case is skipped.
    bool asOrdinaryUser = false;
    bool otherFileSystem = false;   // "away" beside "board" leads to another file system
    std::vector<std::string> rows{};  // the screen from row 3, as UTF-8 text
    int status = 0;
    bool tone = false;
    std::string renamedFrom{};  // the entry that becomes the news file in "board"; empty: no change
    std::string dosNames{};     // the ORVANE_DOS_NAMES setting; empty: none
    std::string renamedTo{};    // the news file's name where it is not NewsFileName(platform)
};

// The cases one platform runs: most on both, those that need names as bytes or as
// text on theirs alone.
const std::vector<Outcome>& Outcomes(Platform platform);
// Test output names a case rather than dumping its bytes.
void PrintTo(const Outcome& outcome, std::ostream* out);

// The screen rows that `text` fills from column 1, 80 columns each (ASCII text).
std::vector<std::string> Rows(const std::string& text);

// The files as the outcome leaves them, listed `before` the run.
Listing FilesAfter(const Outcome& outcome, Platform platform, const Listing& before);

}  // namespace pervolt_test

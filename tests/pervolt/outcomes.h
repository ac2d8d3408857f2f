// The converter's outcomes as one table, run against the real program on the real
// file system, and the scene each case runs in.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_tree.h"
#include "news_file_name.h"

namespace pervolt_test {

using test_support::kNewsFileName;

struct Outcome {
    std::string name;  // the test's name
    // Makes the files, paths relative to the tree's root. The program runs in
    // "board"; "other" is a second directory beside it.
    std::function<void(const FileTree&)> setup;
    std::vector<std::string> arguments;
    bool asOrdinaryUser = false;    // a root test runs the program as user 65534
    bool otherFileSystem = false;   // "away" beside "board" leads to another file system
    std::vector<std::string> rows;  // the screen from row 3, as UTF-8 text
    int status = 0;
    bool tone = false;
    std::string renamedFrom;  // the entry that becomes the news file in "board"; empty: no change
};

const std::vector<Outcome>& Outcomes();
// Test output names a case rather than dumping its bytes.
void PrintTo(const Outcome& outcome, std::ostream* out);

// The screen rows that `text` fills from column 1, 80 columns each (ASCII text).
std::vector<std::string> Rows(const std::string& text);

// One case's files: the tree, and where the case needs one, a directory on another
// file system that "away" in the tree leads to. Skip is set when the machine
// cannot give the case what it needs; the reason says why.
class Scene {
public:
    explicit Scene(const Outcome& outcome);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    std::optional<std::string> skip;
    std::string Board() const { return tree_.Path("board"); }
    // How the program is started: the program itself, or through setpriv.
    std::vector<std::string> Command(const std::string& program) const;

    // Checks that the files are exactly as the outcome leaves them.
    void ExpectFilesAfterRun() const;

private:
    const Outcome& outcome_;
    FileTree tree_;
    std::unique_ptr<FileTree> away_;
    std::string mountPoint_;
    Listing before_, awayBefore_;
    std::string movedContent_;  // what the renamed entry led to before the run
};

}  // namespace pervolt_test

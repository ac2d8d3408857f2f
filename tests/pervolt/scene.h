// One outcome's files on POSIX: the tree, and where the case needs one, a directory
// on another file system that "away" in the tree leads to; the program run as an
// ordinary user where the case needs file permissions to hold.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outcomes.h"

namespace pervolt_test {

class Scene {
public:
    explicit Scene(const Outcome& outcome);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Set when the machine cannot give the case what it needs; says why.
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

// A board's directory owned by the board's user, beside a directory only root may
// enter: where root runs a program to see that it follows the user's links,
// directories and names only to what that user could reach.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "file_tree.h"
#include "temporary_directory.h"

namespace test_support {

// The board's user: an ordinary user no test otherwise owns files as.
inline constexpr uid_t kBoardsUser = 65534;

struct UsersBoard {
    TemporaryDirectory root;
    std::filesystem::path board = root.Path() / "board";  // the board's user's
    std::filesystem::path roots = root.Path() / "roots";  // mode 0700, root's

    // Throws where the scene cannot be made, so that no test runs on half of it.
    UsersBoard();

    // Every entry of both, for telling that nothing changed.
    Listing List() const;
};

}  // namespace test_support

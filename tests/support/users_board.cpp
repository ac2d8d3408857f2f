#include "users_board.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace test_support {

UsersBoard::UsersBoard() {
    std::filesystem::create_directory(board);
    std::filesystem::create_directory(roots);
    std::filesystem::permissions(roots, std::filesystem::perms(0700));
    if (::chown(board.c_str(), kBoardsUser, kBoardsUser) != 0) {
        throw std::runtime_error("chown " + board.string() + ": " + std::strerror(errno));
    }
}

Listing UsersBoard::List() const { return test_support::List(root.Path().string()); }

}  // namespace test_support

#include "restore_stack.h"

#include <gtest/gtest.h>

namespace console::restore_stack {
namespace {

void Nothing() {}

// A step that does not fit would go undone on every way out: the push that finds
// the stack full ends the program loudly instead.
TEST(RestoreStackDeathTest, ANinthStepAborts) {
    EXPECT_DEATH(
        {
            for (int i = 0; i < 9; ++i) Push(Nothing);
        },
        "more undo steps than the restore stack holds");
}

}  // namespace
}  // namespace console::restore_stack

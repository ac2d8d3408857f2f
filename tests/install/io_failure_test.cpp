/*
 * Checks by table, without touching a file, how an errno value becomes a numeric runtime error
 * code, how a code with its step and position becomes the report line, and how the same outcome
 * becomes a line naming the cause. FailedWith builds outcomes from an errno; the braced outcomes
 * carry a code alone.
 */
#include "io_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace installer {
namespace {

TEST(ErrorCodeFor, KeepsTheCodesOperatorsKnow) {
    const struct {
        int error;
        int code;
    } cases[] = {
        {EACCES, 5},    {EPERM, 5},     {EISDIR, 5},    {ENOSPC, 101},  {EDQUOT, 101},
        {EFBIG, 101},   {EROFS, 150},   {ENXIO, 152},   {ENODEV, 152},  {ENOMEDIUM, 152},
        {EIO, 162},     {ENOENT, 162},  {ELOOP, 162},   {ENAMETOOLONG, 162},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorCodeFor(c.error), c.code) << std::strerror(c.error);
}

// The step picks the part before the colon: 0001 for Open, 0002 for Write, 0010 for Read. The
// position follows in four digits.
TEST(RuntimeErrorReport, ThreeDigitCodeAndUpperCaseHexadecimalLocation) {
    EXPECT_EQ(RuntimeErrorReport({5, IoStep::Open, 0}), "Runtime error 005 at 0001:0000.");
    EXPECT_EQ(RuntimeErrorReport({101, IoStep::Write, 6}), "Runtime error 101 at 0002:0006.");
    EXPECT_EQ(RuntimeErrorReport({100, IoStep::Read, 3}), "Runtime error 100 at 0010:0003.");
    EXPECT_EQ(RuntimeErrorReport({162, IoStep::Open, 0xABCD}), "Runtime error 162 at 0001:ABCD.");
}

// With an error number the wording follows that number, so ENOSPC reads "no space left on device";
// kDiskFull without one reads "disk full". The read line says "the sixth" even at position 4.
TEST(FailureCause, NamesTheFileAndTheCauseInPlainWords) {
    const struct {
        IoOutcome outcome;
        const char* line;
    } cases[] = {
        {FailedWith(EACCES, IoStep::Open), "TALVN.CFG: permission denied"},
        {FailedWith(ENOSPC, IoStep::Write, 3), "TALVN.CFG: no space left on device"},
        {FailedWith(EROFS, IoStep::CreateTemporary), "TALVN.CFG: read-only file system"},
        {FailedWith(ELOOP, IoStep::FollowLink), "TALVN.CFG: too many levels of symbolic links"},
        {{kReadFailure, IoStep::Read, 4}, "standard input: the answers ended before the sixth"},
        {{kDiskFull, IoStep::Write, 1}, "TALVN.CFG: disk full"},  // a write that took nothing
    };
    for (const auto& c : cases) EXPECT_EQ(FailureCause(c.outcome), c.line);
    // The error number travels with the outcome; the report line does not change.
    EXPECT_EQ(FailedWith(EACCES, IoStep::Open).error, EACCES);
    EXPECT_EQ(RuntimeErrorReport(FailedWith(EACCES, IoStep::Open)), "Runtime error 005 at 0001:0000.");
}

}  // namespace
}  // namespace installer

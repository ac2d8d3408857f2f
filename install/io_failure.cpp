#include "io_failure.h"

#include <cstdio>
#include <utility>

#include "console/console.h"
#include "settings_file_name.h"

namespace installer {
namespace {

// Where no system call's error number came with the outcome, the code says it.
std::string_view CauseOfCode(int code) {
    switch (code) {
        case kAccessDenied: return "permission denied";
        case kLocked: return kLockedCause;
        case kReadFailure: return "the answers ended before the sixth";
        case kDiskFull: return "disk full";
        case kWriteProtected: return "read-only file system";
        case kDriveNotReady: return "device or medium not there";
        default: return "failed";
    }
}

}  // namespace

IoOutcome FailedWith(int error, IoStep step, std::uint16_t part) {
    return {ErrorCodeFor(error), step, part, error};
}

IoOutcome RefusedWith(int code, IoStep step, std::string cause) {
    return {code, step, 0, 0, std::move(cause)};
}

std::string Printable(std::string name) {
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return name;
}

std::string RuntimeErrorReport(const IoOutcome& outcome) {
    char line[40];
    // Step and part print as four hex digits each: code 5 at step CopyMode with part 0 gives
    // "Runtime error 005 at 0009:0000.", 31 characters.
    std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", outcome.code % 1000,
                  static_cast<unsigned>(outcome.step), static_cast<unsigned>(outcome.part));
    return line;
}

std::string FailureCause(const IoOutcome& outcome) {
    std::string line(outcome.step == IoStep::Read ? "standard input" : kSettingsFileName);
    line += ": ";
    // A refusal's own words come first, then those of the system's error number; a read failure
    // carries neither, so the code supplies them.
    if (!outcome.cause.empty()) line += outcome.cause;
    else line += outcome.error != 0 ? CauseFor(outcome.error) : std::string(CauseOfCode(outcome.code));
    return line;
}

void StopOnIoFailure(const IoOutcome& outcome) {
    if (outcome.code == 0) return;
    console::WriteReport(RuntimeErrorReport(outcome));
    console::WriteReport(FailureCause(outcome));
    console::EndProgram(outcome.code);
}

}  // namespace installer

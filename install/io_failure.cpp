#include "io_failure.h"

#include <cstdio>

#include "console/console.h"

namespace installer {

IoOutcome FailedWith(int error, IoStep step, std::uint16_t part) {
    return {ErrorCodeFor(error), step, part};
}

std::string RuntimeErrorReport(const IoOutcome& outcome) {
    char line[40];
    std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", outcome.code % 1000,
                  static_cast<unsigned>(outcome.step), static_cast<unsigned>(outcome.part));
    return line;
}

void StopOnIoFailure(const IoOutcome& outcome) {
    if (outcome.code == 0) return;
    console::WriteReport(RuntimeErrorReport(outcome));
    console::EndProgram(outcome.code);
}

}  // namespace installer

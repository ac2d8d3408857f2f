// "--help" and "--version" as the converter's one argument: the usage or the
// version on standard output and status 0, before the console touches the
// terminal. A file of either name is still reachable as ./--help.
#pragma once

#include "console/standard_options.h"

namespace pervolt {

// The converter's answers, for console::AnswerStandardOption.
extern const console::ProgramTexts kStandardTexts;

}  // namespace pervolt

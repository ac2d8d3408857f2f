// The signals the console answers. Handlers only set flags; the main path acts on
// them where it writes or waits. Crash signals are the exception: their handler
// runs the restore stack and dies by the same signal.
#pragma once

namespace console::signals {

void Install();

bool TakeBreak();          // a SIGINT arrived since the last call
int PendingTermination();  // SIGTERM, SIGHUP or SIGQUIT if one arrived, else 0
bool TakeResize();         // a SIGWINCH arrived since the last call

}  // namespace console::signals

// For a step of the program's own that writes without blocking (a FIFO whose reader
// may stall): the console's wait point, where such a step waits for room.
#pragma once

namespace console {

// Waits until `fd` takes more output (or has failed, for the write that follows to
// tell), showing what is drawn first. A termination or Ctrl-Break that is pending or
// arrives meanwhile ends the program there, as at a key read, and so does a Ctrl-C
// typed at the terminal (other keys typed are kept for the next prompt); job control
// stops and continues it: no signal or key leaves the program blocked for good.
void WaitUntilWritable(int fd);

}  // namespace console

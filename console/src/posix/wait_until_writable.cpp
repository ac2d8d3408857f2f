#include "console/posix/wait_until_writable.h"

#include "console/console.h"
#include "keyboard.h"
#include "posix/writable_wait.h"

namespace console {

void WaitUntilWritable(int fd) {
    // What the wait learns instead (a Ctrl-Break, a termination, a typed Ctrl-C)
    // ends the program; other typed keys are kept for the next prompt.
    while (wait_point::ForWritable(fd, keyboard::HearsTyping()) != wait_point::Woke::Ready) EndIfSignalled();
}

}  // namespace console

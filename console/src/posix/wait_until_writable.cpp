#include "console/posix/wait_until_writable.h"

#include "console/console.h"
#include "posix/writable_wait.h"

namespace console {

void WaitUntilWritable(int fd) {
    // What the wait learns instead (a Ctrl-Break, a termination) ends the program.
    while (wait_point::ForWritable(fd) != wait_point::Woke::Ready) EndIfSignalled();
}

}  // namespace console

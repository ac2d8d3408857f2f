// Test program for line input: reads lines in light cyan until the input ends,
// writing each line it got as "<line>", and exits 100 on the failed read.
//
// read_line_probe FILE first writes "ready" and keeps busy, reading no keys, until
// FILE exists: keys typed meanwhile are typed ahead of the first read. With a second
// argument "write" it then writes "released" before it reads.
#include <unistd.h>

#include <string>

#include "console/console.h"

int main(int argc, char** argv) {
    console::StartConsole(console::Keyboard::Read);
    console::SetForeground(11);
    if (argc > 1) {
        console::WriteLine("ready");
        while (access(argv[1], F_OK) != 0) console::Pause(20);
        if (argc > 2 && std::string(argv[2]) == "write") console::WriteLine("released");
    }
    for (;;) {
        std::optional<std::string> line = console::ReadLine();
        if (!line) console::EndProgram(100);
        console::WriteLine("<" + *line + ">");
    }
}

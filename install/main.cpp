// install: asks the news program's display settings and writes "TALVN.CFG".
// Command-line arguments are ignored.
#include "console/console.h"
#include "installer_flow.h"

int main() {
    console::StartConsole(console::Keyboard::Read);
    installer::RunInstaller();
}

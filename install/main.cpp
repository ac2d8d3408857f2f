// Placeholder until the installer flow lands.
#include "console/console.h"

int main() {
    console::StartConsole(console::Keyboard::Read);
    console::EndProgram(0);
}

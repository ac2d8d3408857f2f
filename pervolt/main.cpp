// Placeholder until the converter lands.
#include "console/console.h"

int main() {
    console::StartConsole(console::Keyboard::None);
    console::EndProgram(0);
}

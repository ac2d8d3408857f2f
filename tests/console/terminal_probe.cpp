// terminal_probe MODE: draws the probe screen through the console, then
//   hold     waits until a signal ends it;
//   end      ends normally, status 0;
//   crash    aborts (a crash signal);
//   outlive  ignores SIGHUP and waits for SIGUSR1, then draws more and ends with
//            status 0: with its terminal gone, its writes go nowhere.
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "probe_screen.h"

namespace {

volatile std::sig_atomic_t goOn = 0;

void OnUser1(int) { goOn = 1; }

}  // namespace

int main(int argc, char** argv) {
    std::string_view mode = argc > 1 ? argv[1] : "hold";
    console::StartConsole(console::Keyboard::None);
    if (mode == "outlive") {
        std::signal(SIGHUP, SIG_IGN);
        struct sigaction action {};
        action.sa_handler = OnUser1;
        sigaction(SIGUSR1, &action, nullptr);
    }
    probe::DrawProbeScreen();
    if (mode == "end") console::EndProgram(0);
    if (mode == "crash") std::abort();
    if (mode == "outlive") {
        while (!goOn) console::Pause(50);
        for (int i = 0; i < 200; ++i) {
            console::WriteLine("after the terminal went away");
            console::Pause(1);
        }
        console::EndProgram(0);
    }
    for (;;) console::Pause(100);
}

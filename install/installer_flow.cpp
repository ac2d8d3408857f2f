#include "installer_flow.h"

#include "ask_settings.h"
#include "console/console.h"
#include "screen_helpers.h"
#include "settings_file.h"
#include "title_screen.h"

namespace installer {

void RunInstaller() {
    ClearToBlack();
    DrawTitleScreen();
    const InstallSettings settings = AskSettings();
    WriteSettingsFile(settings);
    // Cleared in the colors the last prompt left, light cyan on black: the blanks
    // carry 0x0B.
    console::ClearScreen();
    SetColors(10, 0);
    console::Beep(780, 90);  // on the blank screen, before the text
    WriteAt(1, 1, "Installation Complete...");
    console::EndProgram(0);
}

}  // namespace installer

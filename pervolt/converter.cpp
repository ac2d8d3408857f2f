#include "converter.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "command_tail.h"
#include "console/console.h"
#include "dos_short_name.h"
#include "existing_file.h"
#include "host_dos_name.h"
#include "news_file.h"
#include "shown_name.h"

namespace pervolt {
namespace {

void ShowBanner() {
    console::ClearScreen();
    console::SetForeground(3);
    console::WriteLine("Conversion Program");
    console::SetForeground(11);
    console::WriteLine();
}

void RefusalTone() { console::Beep(900, 58); }

// `why`, where given, goes on the line below the message.
int Refuse(std::string_view message, std::string_view why = {}) {
    ShowBanner();
    console::WriteLine(message);
    if (!why.empty()) console::WriteLine(why);
    RefusalTone();
    return 0;
}

// Below the "Renaming " line: why nothing was moved.
int RenameFailed(std::string_view reason) {
    console::WriteLine("Rename failed: " + std::string(reason));
    RefusalTone();
    return 1;
}

std::string RenameFailureReason(int error) {
    switch (error) {
        case EXDEV: return "the file is on another file system";
        case EEXIST: return "a news file is already there";
        case EBUSY: return "the file is in use by another program";
#ifdef ESTALE  // where the rename checks the name first (not Windows)
        case ESTALE: return "its name was given to another file meanwhile";
#endif
        case EACCES:
        case EPERM: return "no permission to change the directory";
        default: return std::strerror(error);
    }
}

// Whether a news file the news program may be reading is there already: under the
// name DOS stores in either form, as DOS layers of either kind show it to DOS, or
// under the ten bytes earlier versions gave it (in the form that is the default
// here, the only one they knew).
bool NewsFilePresent(const std::string& storedDosName) {
    const std::string names[] = {
        HostDosName(storedDosName, DosNameForm::Bytes),
        HostDosName(storedDosName, DosNameForm::Utf8),
        HostDosName(NewsFileName, kDefaultDosNameForm),
    };
    for (const std::string& name : names) {
        if (!NothingNamed(name) && ExistingFile(name).IsOpen()) return true;
    }
    return false;
}

}  // namespace

int Convert(std::span<const std::string_view> arguments, DosNameForm form) {
    std::string tail = JoinCommandTail(arguments);
    std::vector<std::string_view> words = SplitCommandTail(tail);
    if (words.size() != 1) return Refuse("PERVOLT {Filename} ");

    // The whole name goes to the file system, however long: a name cut to a path
    // limit (79 bytes, say) could name another file.
    std::string ansiName(words.front());
    ExistingFile ansiFile(ansiName);
    // A FIFO or a device would leave the news program blocked or reading nothing.
    if (!ansiFile.IsOpen() || !ansiFile.IsRegularFile()) {
        // A way that another user chose, as root: said, so that the operator knows
        // the file is there and why it is left alone.
        const std::string why = ansiFile.Unsafe().empty() ? "" : ShownName(ansiName) + ": " + ansiFile.Unsafe();
        return Refuse("Ansi File Not Found", why);
    }

    // Light green from here on: the screens after this point are cleared in it.
    console::SetForeground(10);
    // The news program asks DOS for NewsFileName and DOS finds it under the name it
    // stores for it, which a host file has to have, spelled as the DOS layer reads it.
    const std::string storedDosName = DosShortName(NewsFileName);
    if (NewsFilePresent(storedDosName)) return Refuse("Duplicate File or File Not Found");
    const std::string newsName = HostDosName(storedDosName, form);

    ShowBanner();
    console::WriteText("Renaming ");
    console::WriteText(ShownName(ansiName));
    console::WriteLine();
    // The operator sees what is being done before the rename, which may hang on a
    // network file system, or never come back when the run is killed.
    console::Present();
    // The news file must open as the file argument 1 opened; a symbolic link moved
    // here whose relative target would then lead elsewhere, or nowhere, is not moved.
    if (!ansiFile.StillLeadsHereFromCurrentDirectory()) {
        return RenameFailed("the link would not lead to the file from here");
    }
    if (int error = ansiFile.RenameNoReplace(newsName); error != 0) return RenameFailed(RenameFailureReason(error));
    return 0;
}

void RunConverter(std::span<const std::string_view> arguments, DosNameForm form) {
    console::EndProgram(Convert(arguments, form));
}

}  // namespace pervolt

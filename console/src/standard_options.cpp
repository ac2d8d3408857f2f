/*
 * Answers --help and --version on standard output and returns the exit status: 0 once the text is
 * flushed, 1 after a failed write, nullopt for any other argument. The name the program was run by
 * goes into the help text and the write error; the version text takes the one in `texts`.
 */
#include "console/standard_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "orvane/version.h"

namespace console {

namespace {

constexpr std::string_view kNameMarker = "{name}";

constexpr std::string_view kLicence =
    "License MIT: you are free to use, change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The last part of the path the program was run by (on Windows without ".exe"), or
// `fallback` where there is none.
std::string_view NameAsRun(const char* argv0, std::string_view fallback) {
    std::string_view name = argv0 != nullptr ? argv0 : "";
#ifdef _WIN32
    name.remove_prefix(name.find_last_of("/\\") + 1);  // npos + 1 is 0: no folder
    // The strict size comparison keeps a file named just ".exe" from becoming empty.
    if (constexpr std::string_view exe = ".exe";
        name.size() > exe.size() && _strnicmp(name.data() + name.size() - exe.size(), exe.data(), exe.size()) == 0) {
        name.remove_suffix(exe.size());
    }
#else
    name.remove_prefix(name.find_last_of('/') + 1);
#endif
    // Empty after a null or empty argv0, or a path ending in a separator.
    return name.empty() ? fallback : name;
}

std::string HelpText(std::string_view usage, std::string_view name) {
    std::string text;
    // For "Run {name} now" the marker is at 4: "Run " and the name are appended, `at` becomes 10,
    // and the last pass adds " now". An inserted name is never searched for markers.
    for (std::size_t at = 0;;) {
        const std::size_t marker = usage.find(kNameMarker, at);
        text.append(usage.substr(at, marker == std::string_view::npos ? marker : marker - at));
        if (marker == std::string_view::npos) break;
        text.append(name);
        at = marker + kNameMarker.size();
    }
    return text.append("Report faults to <" ORVANE_FAULT_REPORTS ">.\n");
}

std::string VersionText(std::string_view name) {
    return std::string(name).append(" (orvane) " ORVANE_VERSION "\n" ORVANE_COPYRIGHT "\n").append(kLicence);
}

}  // namespace

std::optional<int> AnswerStandardOption(std::string_view argument, const char* argv0, const ProgramTexts& texts) {
    const std::string_view name = NameAsRun(argv0, texts.name);
    std::string text;
    if (argument == "--help") {
        text = HelpText(texts.usage, name);
    } else if (argument == "--version") {
        text = VersionText(texts.name);
    } else {
        return std::nullopt;
    }
    // Cleared so that a failure that sets no errno is not reported with an older error's text.
    errno = 0;
    // The flush brings out errors that buffering would hide until exit.
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
    // Not printf: that would link the whole of printf into a static program.
    const int error = errno;
    std::string message = std::string(name).append(": write error");
    if (error != 0) message.append(": ").append(std::strerror(error));
    message.append("\n");
    std::fwrite(message.data(), 1, message.size(), stderr);
    return 1;
}

}  // namespace console

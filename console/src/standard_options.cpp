#include "console/standard_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "orvane/version.h"

namespace console {

namespace {

constexpr std::string_view kNameMarker = "{name}";

// The texts are made for the programs' 80-column screen.
constexpr std::size_t kScreenColumns = 80;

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

// The columns a line takes: a byte that continues a UTF-8 character takes none.
std::size_t ColumnsOf(std::string_view line) {
    std::size_t columns = 0;
    for (const unsigned char byte : line) columns += (byte & 0xC0) != 0x80;
    return columns;
}

bool FitsTheScreen(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (ColumnsOf(text.substr(at, end - at)) > kScreenColumns) return false;
        at = end + 1;
    }
    return true;
}

// A line of the list of commands ("  {name} --help   this text"), once a long name
// pushes one of them past the screen's width: each command on its line, what it
// does below it.
void AppendWrapped(std::string& text, std::string_view line) {
    const std::size_t gap = line.size() > 2 && line.starts_with("  ") ? line.find("  ", 2) : std::string_view::npos;
    const std::size_t what = line.find_first_not_of(' ', gap);
    if (gap == std::string_view::npos || what == std::string_view::npos) {
        text.append(line).append("\n");
        return;
    }
    text.append(line.substr(0, gap)).append("\n        ").append(line.substr(what)).append("\n");
}

std::string HelpText(std::string_view usage, std::string_view name) {
    std::string lines;
    for (std::size_t at = 0;;) {
        const std::size_t marker = usage.find(kNameMarker, at);
        lines.append(usage.substr(at, marker == std::string_view::npos ? marker : marker - at));
        if (marker == std::string_view::npos) break;
        lines.append(name);
        at = marker + kNameMarker.size();
    }
    if (FitsTheScreen(lines)) return lines.append("Report faults to <" ORVANE_FAULT_REPORTS ">.\n");
    std::string text;
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = std::min(lines.find('\n', at), lines.size());
        AppendWrapped(text, std::string_view(lines).substr(at, end - at));
        at = end + 1;
    }
    return text.append("Report faults to <" ORVANE_FAULT_REPORTS ">.\n");
}

std::string VersionText(std::string_view name) {
    return std::string(name).append(" (orvane) " ORVANE_VERSION "\n" ORVANE_COPYRIGHT "\n").append(kLicence);
}

// The text for the name the program was run by; where even wrapped lines cannot
// hold that name within the screen's width, for the program's own name instead.
template <typename Make>
std::string Fitted(Make make, std::string_view asRun, std::string_view own) {
    std::string text = make(asRun);
    return FitsTheScreen(text) ? text : make(own);
}

}  // namespace

std::optional<int> AnswerStandardOption(std::string_view argument, const char* argv0, const ProgramTexts& texts) {
    const std::string_view name = NameAsRun(argv0, texts.name);
    std::string text;
    if (argument == "--help") {
        text = Fitted([&](std::string_view shown) { return HelpText(texts.usage, shown); }, name, texts.name);
    } else if (argument == "--version") {
        text = Fitted(VersionText, name, texts.name);
    } else {
        return std::nullopt;
    }
    errno = 0;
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

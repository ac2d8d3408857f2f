// Runs a shell command line and collects what it writes to standard output and
// how it ended, for the tests that run the real program.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace test_support {

struct CommandResult {
    int status = -1;  // exit status, or 128 + signal number
    std::string output;
};

inline CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.output.append(buffer, n);
    }
    int wait = ::pclose(pipe);
    if (WIFEXITED(wait)) result.status = WEXITSTATUS(wait);
    else if (WIFSIGNALED(wait)) result.status = 128 + WTERMSIG(wait);
    return result;
}

// `text` as one word for /bin/sh.
inline std::string ShellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

}  // namespace test_support

// Runs a program with its standard output (and error) on a pipe, so the console
// writes plain text, and collects what it wrote and how it ended.
#pragma once

#include <string>
#include <vector>

namespace pervolt_test {

struct PlainRun {
    int status = -1;     // exit status, or 128 + signal number
    std::string output;  // standard output and error together
};

// `argv[0]` is the path of the program; no shell and no PATH search. Standard
// input is /dev/null.
PlainRun RunPlain(const std::vector<std::string>& argv, const std::string& cwd);

}  // namespace pervolt_test

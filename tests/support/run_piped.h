// Runs a program with its standard output on a pipe, so that the console writes
// plain text, and collects what it wrote and how it ended.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct PipedRunOptions {
    std::string cwd;                // empty: the caller's
    int input = -1;                 // the descriptor standard input reads; -1: /dev/null
    bool errorOnPipe = true;        // standard error joins the output; false: it stays the caller's
    std::optional<std::chrono::milliseconds> deadline;  // a program still running then is killed
};

struct PipedRun {
    // Exit status, or 128 + signal number; -1 when it was killed at the deadline,
    // 127 when it could not be started (the output says why).
    int status = -1;
    std::string output;
};

// `argv[0]` is the path of the program; no shell and no PATH search. The program
// gets the caller's environment.
PipedRun RunPiped(const std::vector<std::string>& argv, const PipedRunOptions& options = {});

// RunPiped in `directory` with `input` on standard input, from a pipe: a few bytes,
// no more than a pipe holds (they are written before the program starts). A pipe
// that could not be made or filled is reported as a program not started (127).
PipedRun RunIn(const std::filesystem::path& directory, const std::vector<std::string>& argv,
               const std::string& input = "");

}  // namespace test_support

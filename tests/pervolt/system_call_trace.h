// The converter's writes and renames as strace sees them from outside the program,
// in the order they happened.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scene.h"
#include "shell_command.h"
#include "temporary_directory.h"

namespace pervolt_test {

// Why strace cannot watch a program here, or nothing when it can.
inline std::optional<std::string> StraceUnusable() {
    if (test_support::RunCommand("strace -o /dev/null true 2>&1").status != 0) {
        return "strace is missing or may not trace here (.ci/run installs it)";
    }
    return std::nullopt;
}

// What strace records: the system calls (a strace trace set), and whether each
// descriptor is shown with the path it stands for (-y: "= 6</dev/zero>").
struct StraceRecord {
    std::string calls = "write,rename,renameat,renameat2,link,linkat";
    bool descriptorPaths = false;
};

// `command` run under strace, which records into `log` what `record` names (by
// default every write, rename and link) of the program and the processes it starts.
// A leak check cannot run under strace.
inline std::vector<std::string> UnderStrace(const std::vector<std::string>& command, const std::string& log,
                                            const StraceRecord& record = {}) {
    std::vector<std::string> traced = {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-s", "4096", "-o", log};
    if (record.descriptorPaths) traced.push_back("-y");
    traced.insert(traced.end(), {"-e", "trace=" + record.calls});
    traced.insert(traced.end(), command.begin(), command.end());
    return traced;
}

// A run that renames "NEWS.ANS" in "board", to be started under strace with the
// trace going to `log`.
struct TracedRenaming {
    Outcome outcome = [] {
        Outcome renaming;
        renaming.setup = [](const FileTree& t) { t.File("board/NEWS.ANS", "news"); };
        renaming.arguments = {"NEWS.ANS"};
        return renaming;
    }();
    Scene scene{outcome};
    std::string log = scene.Board() + "/../strace.log";

    std::vector<std::string> Command(const std::string& program) const {
        return UnderStrace(scene.Command(program), log);
    }
};

// Checks that a write to standard output carrying `shown` comes before the first
// rename or link in the trace `log`.
inline void ExpectWrittenBeforeRename(const std::string& log, const std::string& shown) {
    const std::string trace = test_support::ReadFile(log);
    std::size_t written = std::string::npos, renamed = std::string::npos;
    std::size_t at = 0;
    for (std::size_t end; (end = trace.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = trace.substr(at, end - at);
        if (written == std::string::npos && line.find("write(1, ") != std::string::npos &&
            line.find(shown) != std::string::npos) {
            written = at;
        }
        for (const char* call : {" rename(", " renameat(", " renameat2(", " link(", " linkat("}) {
            if (renamed == std::string::npos && line.find(call) != std::string::npos) renamed = at;
        }
    }
    ASSERT_NE(written, std::string::npos) << "no write of \"" << shown << "\" in the trace:\n" << trace;
    ASSERT_NE(renamed, std::string::npos) << "no rename in the trace:\n" << trace;
    EXPECT_LT(written, renamed) << trace;
}

}  // namespace pervolt_test

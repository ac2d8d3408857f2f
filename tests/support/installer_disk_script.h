// The installer on a tiny file system of its own, for the tests that need a real
// failure from the disk. The script runs under `unshare -m sh -c` in a directory
// that holds an empty "disk" and "answers.txt": the tmpfs is mounted on "disk" in
// the private mount namespace, so that nothing outside the test sees it.
#pragma once

#include <string>

#include "shell_command.h"

namespace installer_runs {

struct OwnDisk {
    std::string mountOptions;   // of the tmpfs, e.g. "size=8k"
    std::string oldFile;        // "TALVN.CFG" on the disk before the program runs
    std::string prepare;        // shell commands run on the disk next, before the program
    std::string beforeListing;  // shell commands run on the disk once "TALVN.CFG" is copied out
};

// Exits 77 where the tmpfs cannot be mounted. What the program wrote, its exit
// status, "TALVN.CFG" as it left it and the names on the disk (`ls -A`) land
// beside "disk" as "output", "status", "after" and "listing".
inline std::string OwnDiskScript(const std::string& program, const OwnDisk& disk) {
    using test_support::ShellQuoted;
    return "mount -t tmpfs -o " + disk.mountOptions + " tmpfs disk 2>/dev/null || exit 77\n"
           "cd disk\n"
           "printf %s " + ShellQuoted(disk.oldFile) + " > TALVN.CFG\n" +
           disk.prepare + "\n" +
           ShellQuoted(program) + " < ../answers.txt > ../output\n"
           "echo $? > ../status\n"
           "cp TALVN.CFG ../after\n" +
           disk.beforeListing + "\n"
           "LC_ALL=C ls -A > ../listing\n";
}

}  // namespace installer_runs

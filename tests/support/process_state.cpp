#include "process_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace test_support {
namespace {

// What a file of /proc/<pid>/ holds, or "" for a process that has gone. Any
// process may end while /proc is read, and reading the file of one that has been
// reaped since it was opened fails (ESRCH).
std::string ProcFile(const std::string& pid, const char* name) {
    const std::string path = "/proc/" + pid + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[4096];  // the kernel writes these files whole in one read
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// "pid (name) state ppid ...": the name may hold blanks and parentheses.
bool StateAndParent(const std::string& stat, char& state, int& ppid) {
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2;
}

}  // namespace

std::optional<pid_t> ChildOf(pid_t parent) {
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (proc == nullptr) return std::nullopt;
    std::optional<pid_t> child;
    while (dirent* entry = ::readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        char state = 0;
        int ppid = 0;
        if (StateAndParent(ProcFile(entry->d_name, "stat"), state, ppid) && ppid == parent) {
            child = static_cast<pid_t>(pid);
        }
    }
    return child;
}

char ProcessState(pid_t pid) {
    char state = 0;
    int ppid = 0;
    return StateAndParent(ProcFile(std::to_string(pid), "stat"), state, ppid) ? state : 0;
}

bool BlockedInCall(pid_t pid, long call) {
    // The first field is the number of the system call the process sleeps in.
    const std::string now = ProcFile(std::to_string(pid), "syscall");
    return ProcessState(pid) == 'S' && now.rfind(std::to_string(call) + " ", 0) == 0;
}

bool BlockedInWrite(pid_t pid) { return BlockedInCall(pid, SYS_write); }

bool HoldsOpen(pid_t pid, const std::filesystem::path& file) {
    struct stat wanted {};
    if (::stat(file.c_str(), &wanted) != 0) return false;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(fds.c_str()), ::closedir);
    if (dir == nullptr) return false;
    while (dirent* entry = ::readdir(dir.get())) {
        struct stat held {};
        if (entry->d_name[0] != '.' && ::stat((fds + "/" + entry->d_name).c_str(), &held) == 0 &&
            held.st_dev == wanted.st_dev && held.st_ino == wanted.st_ino) {
            return true;
        }
    }
    return false;
}

bool SleepsHoldingOpen(pid_t pid, const std::filesystem::path& file) {
    return ProcessState(pid) == 'S' && HoldsOpen(pid, file);
}

}  // namespace test_support

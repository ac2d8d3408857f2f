// The signals that end the installer (SIGINT, SIGTERM, SIGHUP, SIGQUIT) which are
// blocked in this thread now. They are held back only around a wait and while the
// settings file is replaced; after a run none may be left blocked.
#pragma once

#include <signal.h>

#include <vector>

namespace installer_test {

inline std::vector<int> BlockedEndingSignals() {
    sigset_t current;
    sigprocmask(SIG_BLOCK, nullptr, &current);
    std::vector<int> blocked;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        if (sigismember(&current, sig) == 1) blocked.push_back(sig);
    }
    return blocked;
}

}  // namespace installer_test

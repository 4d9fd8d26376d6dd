#pragma once
// The built helper program started as the desktop client starts it on Linux:
// its one argument is the number of its end of a connected stream socket,
// it can gain no new privileges (PR_SET_NO_NEW_PRIVS) and it is killed when
// its launcher goes (PR_SET_PDEATHSIG with SIGKILL; the signal follows the
// launching thread, so start it from a thread that outlives it). Its
// standard error is collected, and every wait has a time-out.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "helper/testing/test_client.h"

namespace helper::testing {

struct HelperExit {
    // The exit code, or 128 + the signal that ended the process.
    int code = -1;
    std::string error_output;
};

// What the launcher sets on the child before the exec.
struct HelperConfinement {
    bool no_new_privileges = true;
    bool dies_with_launcher = true;
};

class HelperProcess {
public:
    using Confinement = HelperConfinement;

    // `keep_fd` (when not -1) is inherited by the child; every other
    // descriptor of the launcher is expected to be close-on-exec.
    HelperProcess(std::string program, std::vector<std::string> arguments, int keep_fd = -1,
                  Confinement confinement = {});
    ~HelperProcess();  // kills a child that has not been waited for
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Waits for the exit, reading standard error to its end; none when the
    // child did not start or did not end in time.
    std::optional<HelperExit> wait(std::chrono::milliseconds limit = kWait);

private:
    pid_t pid_ = -1;
    int err_ = -1;
};

// One frame the helper sent, in words: its kind's meaning, its runtime and
// its fields (texts cut at `text_limit` bytes).
std::string describe(const ClientFrame& frame, size_t text_limit = 120);

}  // namespace helper::testing

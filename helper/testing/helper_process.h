#pragma once
// The built helper program started as the desktop client starts it: its one
// argument is the number of its end of the pipe, the one handle it inherits.
// On Linux it can gain no new privileges (PR_SET_NO_NEW_PRIVS) and it is
// killed when its launcher goes (PR_SET_PDEATHSIG with SIGKILL; the signal
// follows the launching thread, so start it from a thread that outlives
// it). On Windows it may start no child process (the child-process
// mitigation policy) and runs in a job that is killed when the launcher
// closes it. Its standard output and error are collected together, and
// every wait has a time-out.
#include <cstdint>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "helper/testing/pipe_pair.h"
#include "helper/testing/test_client.h"

namespace helper::testing {

struct HelperExit {
    // The exit code, or 128 + the signal that ended the process.
    int code = -1;
    std::string error_output;  // standard output and error
};

// What the launcher sets on the child before the exec.
struct HelperConfinement {
    bool no_new_privileges = true;
    bool dies_with_launcher = true;
    // Windows only (Linux simulates them): the restricted low-integrity
    // token, the AppContainer, the other mitigation policies and a desktop
    // of its own.
    bool restricted_token = true;
    bool app_container = true;
    bool mitigations = true;
    bool own_desktop = true;

    // A process started as from a shell.
    static HelperConfinement none() { return {false, false, false, false, false, false}; }
};

// Whether the programs run under Wine (always false on Linux).
bool running_on_wine();

// How the program's text-mode standard error ends a line: "\r\n" on
// Windows, "\n" on Linux.
extern const char* const kLineEnd;

// The end of a wait, and the milliseconds left until it (0 or less: passed).
class Deadline {
  public:
    explicit Deadline(std::chrono::milliseconds limit)
        : until_(std::chrono::steady_clock::now() + limit) {}
    int64_t left_ms() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   until_ - std::chrono::steady_clock::now())
            .count();
    }

  private:
    std::chrono::steady_clock::time_point until_;
};

class HelperProcess {
  public:
    using Confinement = HelperConfinement;

    // `keep_fd` (when not -1) is inherited by the child; every other
    // descriptor or handle of the launcher is expected not to be.
    HelperProcess(std::string program, std::vector<std::string> arguments, PipeEnd keep_fd = -1,
                  Confinement confinement = {});
    ~HelperProcess();  // kills a child that has not been waited for
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // The process id; 0 or less when it did not start.
    int64_t pid() const { return pid_; }

    // Waits for the exit, reading standard error to its end; none when the
    // child did not start or did not end in time.
    std::optional<HelperExit> wait(std::chrono::milliseconds limit = kWait);

  private:
    int64_t pid_ = -1;
    intptr_t err_ = -1;                       // the read end of its standard error
    [[maybe_unused]] intptr_t process_ = -1;  // Windows: the process handle
    [[maybe_unused]] intptr_t job_ = -1;      // Windows: the job it runs in
    [[maybe_unused]] intptr_t desktop_ = -1;  // Windows: its own desktop
};

#if !defined(_WIN32)
// A field of a process's /proc status in bytes ("VmRSS", "VmHWM", "VmSize",
// "VmPeak"); 0 when the process is gone or has no such field.
uint64_t process_status_bytes(int64_t pid, const std::string& field);
#endif

// One frame the helper sent, in words: its kind's meaning, its runtime and
// its fields (texts cut at `text_limit` bytes).
std::string describe(const ClientFrame& frame, size_t text_limit = 120);

}  // namespace helper::testing

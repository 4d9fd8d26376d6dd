/*
 * Starts the helper program on Linux with fork and exec, and collects its output and exit status.
 * The constructor leaves the read end of an output pipe in err_ and the child's id in pid_. wait
 * first drains that pipe to its end and then reaps the child, both under one deadline. A positive
 * pid_ means a child that still has to be reaped, which the destructor does after killing it.
 */
#include "helper/testing/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace helper::testing {

const char* const kLineEnd = "\n";

bool running_on_wine() {
    return false;
}

HelperProcess::HelperProcess(std::string program, std::vector<std::string> arguments,
                             PipeEnd keep_fd, Confinement confinement) {
    int err[2];
    // On failure pid_ keeps its -1, so wait returns none and the destructor has nothing to do.
    if (::pipe2(err, O_CLOEXEC) != 0) return;
    // The array is built before the fork because allocating memory is not async-signal-safe. Its
    // pointers refer to the by-value parameters, which the child has in its own copy of the
    // memory.
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t launcher = ::getpid();
    pid_ = ::fork();
    // A failed step in the child exits with 127, so wait reports it as exit code 127 while pid()
    // stays positive.
    if (pid_ == 0) {
        // Only async-signal-safe calls from here to the exec.
        if (confinement.no_new_privileges && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
            ::_exit(127);
        if (confinement.dies_with_launcher) {
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) ::_exit(127);
            // The launcher may have gone before the signal was armed.
            if (::getppid() != launcher) ::_exit(127);
        }
        // Clears close-on-exec in the child's own descriptor table; the launcher's descriptor
        // keeps its flag.
        if (keep_fd >= 0 && ::fcntl(int(keep_fd), F_SETFD, 0) != 0) ::_exit(127);
        // The copies made by dup2 do not carry close-on-exec, so they survive the exec while both
        // original pipe ends close.
        if (::dup2(err[1], 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(err[1]);
    if (pid_ < 0) {
        ::close(err[0]);
        return;
    }
    // The launcher's write end had to be closed first; while it stayed open, reading err_ would
    // not reach the end of the stream.
    err_ = err[0];
}

HelperProcess::~HelperProcess() {
    if (pid_ > 0) {
        ::kill(pid_t(pid_), SIGKILL);
        ::waitpid(pid_t(pid_), nullptr, 0);
    }
    if (err_ >= 0) ::close(int(err_));
}

// Output is drained before reaping, since a child blocked on a full pipe could not exit.
std::optional<HelperExit> HelperProcess::wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return std::nullopt;
    HelperExit out;
    const Deadline deadline(limit);
    auto left = [&] { return deadline.left_ms(); };
    for (;;) {
        if (left() <= 0) return std::nullopt;
        pollfd p{int(err_), POLLIN, 0};
        int ready = ::poll(&p, 1, int(left()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char buf[4096];
        ssize_t got = ::read(int(err_), buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out.error_output.append(buf, size_t(got));
    }
    // Standard error is closed: the process has ended or is ending.
    int status = 0;
    // WNOHANG with a short sleep keeps the deadline in force; a blocking waitpid would ignore it.
    for (;;) {
        pid_t done = ::waitpid(pid_t(pid_), &status, WNOHANG);
        if (done == pid_) break;
        if (done < 0 && errno != EINTR) return std::nullopt;
        if (left() <= 0) return std::nullopt;
        ::usleep(1000);
    }
    // The id is reaped and may be reused by the system, so the destructor must not signal it.
    pid_ = -1;
    // An exit with 3 gives 3; a death by SIGKILL, signal 9, gives 137.
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

uint64_t process_status_bytes(int64_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The colon keeps a field from matching a longer name that begins the same way. stoull skips
    // the blanks and stops at the unit, so "VmRSS: 1234 kB" gives 1234 * 1024 = 1263616.
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoull(line.substr(field.size() + 1)) * 1024;
    return 0;
}

}  // namespace helper::testing

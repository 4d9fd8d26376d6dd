/*
 * Forks and execs a program with both output streams on pipes, drains the pipes in one poll loop,
 * then reaps the child. A single deadline covers reading and waiting, so closing the streams early
 * gains no extra time. A run that passes it keeps the output read so far and leaves exit code and
 * signal at 0. Failing to make a pipe, fork or exec is reported as exit code 127.
 */
#include "tools/test262/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace korva::test262 {

namespace {

void append_capped(std::string& to, const char* data, size_t n, uint32_t cap) {
    if (to.size() >= cap) return;
    // With a cap of 10, a first read of 11 bytes stores 10. The caller goes on reading and drops
    // the rest, so a full pipe does not block the child.
    to.append(data, std::min<size_t>(n, cap - to.size()));
}

}  // namespace

RunOutput run_process(const std::vector<std::string>& argv, const ProcessLimits& limits) {
    RunOutput result;
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        result.exit_code = 127;
        return result;
    }
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        result.exit_code = 127;
        return result;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The child leads a process group whose id is its own pid, which is what lets kill(-child)
        // reach the processes it started.
        setpgid(0, 0);
        const int null_in = open("/dev/null", O_RDONLY);
        if (null_in >= 0) dup2(null_in, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        execv(args[0], args.data());
        _exit(127);
    }
    // If the parent kept a write end, read would never report end of file and the loop below would
    // run to the deadline.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (child < 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        result.exit_code = 127;
        return result;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.timeout_ms);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_streams = 2;
    char buffer[8192];
    while (open_streams > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            break;
        }
        const int ready = poll(fds, 2, int(left.count()));
        if (ready < 0 && errno != EINTR) break;
        for (pollfd& f : fds) {
            // poll skips an entry whose fd is -1. A hang-up has to be read as well, because the
            // read that returns 0 is what closes the stream.
            if (f.fd < 0 || (f.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            const ssize_t n = read(f.fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(f.fd);
                f.fd = -1;
                --open_streams;
                continue;
            }
            append_capped(&f == &fds[0] ? result.out : result.err, buffer, size_t(n),
                          limits.output_bytes);
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    if (result.timed_out) kill(-child, SIGKILL);
    int status = 0;
    // The streams are closed; a program that closed them early but keeps
    // running is held to the same deadline.
    while (!result.timed_out) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timed_out = true;
            kill(-child, SIGKILL);
            break;
        }
        usleep(1000);
    }
    if (result.timed_out) {
        waitpid(child, &status, 0);
        return result;
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace korva::test262

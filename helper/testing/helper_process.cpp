#include "helper/testing/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace helper::testing {

HelperProcess::HelperProcess(std::string program, std::vector<std::string> arguments, int keep_fd,
                             Confinement confinement) {
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t launcher = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls from here to the exec.
        if (confinement.no_new_privileges && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
            ::_exit(127);
        if (confinement.dies_with_launcher) {
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) ::_exit(127);
            // The launcher may have gone before the signal was armed.
            if (::getppid() != launcher) ::_exit(127);
        }
        if (keep_fd >= 0 && ::fcntl(keep_fd, F_SETFD, 0) != 0) ::_exit(127);
        if (::dup2(err[1], 2) < 0) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(err[1]);
    if (pid_ < 0) {
        ::close(err[0]);
        return;
    }
    err_ = err[0];
}

HelperProcess::~HelperProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (err_ >= 0) ::close(err_);
}

std::optional<HelperExit> HelperProcess::wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return std::nullopt;
    HelperExit out;
    auto until = std::chrono::steady_clock::now() + limit;
    auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   until - std::chrono::steady_clock::now())
            .count();
    };
    for (;;) {
        if (left() <= 0) return std::nullopt;
        pollfd p{err_, POLLIN, 0};
        int ready = ::poll(&p, 1, int(left()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char buf[4096];
        ssize_t got = ::read(err_, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out.error_output.append(buf, size_t(got));
    }
    // Standard error is closed: the process has ended or is ending.
    int status = 0;
    for (;;) {
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (done < 0 && errno != EINTR) return std::nullopt;
        if (left() <= 0) return std::nullopt;
        ::usleep(1000);
    }
    pid_ = -1;
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

namespace {

const char* kind_meaning(uint8_t kind) {
    switch (kind) {
        case 64: return "hello accepted";
        case 65: return "connection refused";
        case 68: return "operation batch";
        case 69: case 70: return "blocking request";
        case 71: return "event types to listen for";
        case 72: return "keys whose default action is prevented";
        case 73: return "animation records";
        case 74: return "frame request";
        case 79: case 80: return "asynchronous request";
        case 81: return "storage snapshot";
        case 84: return "the widget has loaded";
        case 86: return "the widget ended or failed to start";
        case 87: return "answer to a query";
        default: return nullptr;
    }
}

bool has_integer(uint8_t kind) {
    return kind == 64 || kind == 79 || kind == 80 || kind == 87 || kind == 101;
}

}  // namespace

std::string describe(const ClientFrame& f, size_t text_limit) {
    std::string s;
    if (f.runtime != 0) s += "runtime " + std::to_string(f.runtime) + ": ";
    const char* meaning = kind_meaning(f.kind);
    s += meaning ? std::string(meaning) + " (kind " + std::to_string(f.kind) + ")"
                 : "kind " + std::to_string(f.kind);
    std::vector<std::string> fields;
    if (has_integer(f.kind)) fields.push_back(std::to_string(f.integer));
    for (const auto& t : f.texts) {
        fields.push_back("\"" + t.substr(0, text_limit) + "\"");
        if (t.size() > text_limit) fields.back() += "... (" + std::to_string(t.size()) + " bytes)";
    }
    if (f.kind == 83 || f.kind == 79) fields.push_back(f.flag ? "true" : "false");
    for (double d : f.numbers) fields.push_back(std::to_string(d));
    for (size_t i = 0; i < fields.size(); ++i) s += (i == 0 ? ": " : ", ") + fields[i];
    return s;
}

}  // namespace helper::testing

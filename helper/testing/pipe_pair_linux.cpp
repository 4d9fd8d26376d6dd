/*
 * Implements the test pipe on Linux as a connected pair of Unix stream sockets. Both ends start
 * with close-on-exec set, which pipe_inherit clears or restores. Reads return whatever has
 * arrived, while writes loop until every byte is handed over.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "helper/testing/pipe_pair.h"

namespace helper::testing {

const char* const kPipeKind =
    "its one argument is its end of a socketpair; it cannot gain new privileges";

PipePair open_pipe_pair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
    return PipePair{fds[0], fds[1]};
}

uint32_t pipe_read(PipeEnd end, uint8_t* buffer, uint32_t length) {
    for (;;) {
        ssize_t got = ::recv(int(end), buffer, length, 0);
        if (got < 0 && errno == EINTR) continue;
        // The end of the stream and an error both become 0, so callers need a single test to stop.
        return got <= 0 ? 0 : uint32_t(got);
    }
}

bool pipe_write(PipeEnd end, const uint8_t* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        // send may take part of the bytes, so the loop resumes at done. MSG_NOSIGNAL turns a
        // closed peer into an error return instead of SIGPIPE.
        ssize_t put = ::send(int(end), bytes + done, length - done, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += size_t(put);
    }
    return true;
}

void pipe_finish_sending(PipeEnd end) {
    ::shutdown(int(end), SHUT_WR);
}
void pipe_shutdown(PipeEnd end) {
    ::shutdown(int(end), SHUT_RDWR);
}
void pipe_close(PipeEnd end) {
    if (end >= 0) ::close(int(end));
}
PipeEnd open_non_stream() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
    ::close(fds[1]);
    return fds[0];
}

bool pipe_inherit(PipeEnd end, bool inherit) {
    return ::fcntl(int(end), F_SETFD, inherit ? 0 : FD_CLOEXEC) == 0;
}

bool pipe_is_open(PipeEnd end) {
    return end >= 0 && ::fcntl(int(end), F_GETFD) >= 0;
}

}  // namespace helper::testing

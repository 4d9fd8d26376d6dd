/*
 * Checks an inherited descriptor and moves bytes over it in such a way that a blocked transfer can
 * still be ended. Each transfer is tried first without blocking; when it would block, the code
 * polls the channel together with the stop eventfd and then tries again. ChannelEvents owns that
 * eventfd, which both directions share, so create() must succeed before the first transfer.
 * Nothing drains it, so one signal ends later waits too.
 */
#include "platform/helper_host/channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform::helper_host {

ChannelKind classify_channel(int64_t fd) {
    // Tested before the narrowing to int: 4294967296 would otherwise become 0 and classify
    // whatever is open there.
    if (fd < 0 || fd > INT_MAX) return ChannelKind::not_open;
    int d = int(fd);
    if (::fcntl(d, F_GETFD) < 0) return ChannelKind::not_open;
    int type = 0;
    socklen_t len = sizeof type;
    if (::getsockopt(d, SOL_SOCKET, SO_TYPE, &type, &len) != 0) return ChannelKind::not_socket;
    if (type != SOCK_STREAM) return ChannelKind::not_stream;
    int listening = 0;
    // getsockopt writes the returned size into len, so it is set afresh before the next call.
    len = sizeof listening;
    if (::getsockopt(d, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || listening != 0)
        return ChannelKind::listening;
    sockaddr_storage peer{};
    len = sizeof peer;
    if (::getpeername(d, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
        return ChannelKind::unconnected;
    return ChannelKind::connected_stream;
}

bool clear_inherit(ChannelHandle handle) {
    const int fd = int(handle);
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) return false;
    return ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

bool is_inheritable(ChannelHandle handle) {
    int flags = ::fcntl(int(handle), F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) == 0;
}

void close_descriptor(ChannelHandle handle) {
    if (handle >= 0) ::close(int(handle));
}

// Waits are polls here, so only the stop event is needed.
ChannelEvents::~ChannelEvents() {
    close_descriptor(stop_);
}

bool ChannelEvents::create() {
    // Non-blocking, so that signal_stop gets EAGAIN from a full counter instead of hanging.
    stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return stop_ >= 0;
}

bool ChannelEvents::signal_stop() {
    uint64_t one = 1;
    for (;;) {
        ssize_t put = ::write(int(stop_), &one, sizeof one);
        if (put == sizeof one) return true;
        if (put < 0 && errno == EINTR) continue;
        // A full counter is still signalled.
        return put < 0 && errno == EAGAIN;
    }
}

namespace {

enum class WaitResult : uint8_t { ready, stopped, failed };

// Waits without time limit until `fd` can be read (or written, with
// `for_write`), or the stop event is signalled.
WaitResult wait_channel(int fd, bool for_write, int stop) {
    pollfd fds[2] = {{fd, short(for_write ? POLLOUT : POLLIN), 0}, {stop, POLLIN, 0}};
    for (;;) {
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return WaitResult::failed;
        }
        // Stop is tested first, so it wins when both descriptors are ready in the same poll.
        if (fds[1].revents != 0) return WaitResult::stopped;
        // An error or hang-up on the channel is reported by the transfer.
        if (fds[0].revents != 0) return WaitResult::ready;
    }
}

// One non-blocking transfer: the count moved, 0 for the end of the stream,
// -1 when it would block, -2 on failure.
int64_t receive_some(int fd, uint8_t* buffer, uint32_t length) {
    for (;;) {
        // MSG_DONTWAIT affects this call alone; O_NONBLOCK would also change the socket for other
        // processes that share it.
        ssize_t got = ::recv(fd, buffer, length, MSG_DONTWAIT);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : -2;
    }
}

int64_t send_some(int fd, const uint8_t* bytes, uint32_t length) {
    for (;;) {
        ssize_t put = ::send(fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (put >= 0) return put;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : -2;
    }
}

}  // namespace

uint32_t read_channel(ChannelHandle handle, uint8_t* buffer, uint32_t length,
                      ChannelEvents& events) {
    const int fd = int(handle);
    for (;;) {
        // length must be above zero, because a recv of zero bytes returns 0 and looks like the end
        // of the stream.
        int64_t got = receive_some(fd, buffer, length);
        if (got >= 0) return uint32_t(got);
        if (got == -2) return 0;
        if (wait_channel(fd, false, int(events.stop_)) != WaitResult::ready) return 0;
    }
}

uint32_t write_channel(ChannelHandle handle, const uint8_t* bytes, uint32_t length,
                       ChannelEvents& events) {
    const int fd = int(handle);
    for (;;) {
        // A partial send counts as success: if 4 of 10 bytes fit, 4 is returned and the caller
        // sends the rest.
        int64_t put = send_some(fd, bytes, length);
        if (put >= 0) return uint32_t(put);
        if (put == -2) return 0;
        if (wait_channel(fd, true, int(events.stop_)) != WaitResult::ready) return 0;
    }
}

}  // namespace platform::helper_host

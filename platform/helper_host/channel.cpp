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
    if (fd < 0 || fd > INT_MAX) return ChannelKind::not_open;
    int d = int(fd);
    if (::fcntl(d, F_GETFD) < 0) return ChannelKind::not_open;
    int type = 0;
    socklen_t len = sizeof type;
    if (::getsockopt(d, SOL_SOCKET, SO_TYPE, &type, &len) != 0) return ChannelKind::not_socket;
    if (type != SOCK_STREAM) return ChannelKind::not_stream;
    int listening = 0;
    len = sizeof listening;
    if (::getsockopt(d, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || listening != 0)
        return ChannelKind::listening;
    sockaddr_storage peer{};
    len = sizeof peer;
    if (::getpeername(d, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
        return ChannelKind::unconnected;
    return ChannelKind::connected_stream;
}

bool clear_inherit(int fd) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) return false;
    return ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

bool is_inheritable(int fd) {
    int flags = ::fcntl(fd, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) == 0;
}

void close_descriptor(int fd) {
    if (fd >= 0) ::close(fd);
}

StopEvent::~StopEvent() { close_descriptor(fd_); }

bool StopEvent::create() {
    fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd_ >= 0;
}

bool StopEvent::signal() {
    uint64_t one = 1;
    for (;;) {
        ssize_t put = ::write(fd_, &one, sizeof one);
        if (put == sizeof one) return true;
        if (put < 0 && errno == EINTR) continue;
        // A full counter is still signalled.
        return put < 0 && errno == EAGAIN;
    }
}

WaitResult wait_channel(int fd, bool for_write, const StopEvent& stop) {
    pollfd fds[2] = {{fd, short(for_write ? POLLOUT : POLLIN), 0}, {stop.fd(), POLLIN, 0}};
    for (;;) {
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return WaitResult::failed;
        }
        if (fds[1].revents != 0) return WaitResult::stopped;
        // An error or hang-up on the channel is reported by the transfer.
        if (fds[0].revents != 0) return WaitResult::ready;
    }
}

int64_t receive_some(int fd, uint8_t* buffer, uint32_t length) {
    for (;;) {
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

}  // namespace platform::helper_host

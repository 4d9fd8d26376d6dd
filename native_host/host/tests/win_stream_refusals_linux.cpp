// Descriptors that are no connected byte stream, refused at adoption.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "native_host/host/win_stream.h"

namespace {

using Platform::WidgetHelper::adopt_channel;

// F_GETFD changes nothing and fails with EBADF once the descriptor is closed.
bool is_open(int fd) {
    return ::fcntl(fd, F_GETFD) >= 0;
}

struct WinStreamRefusalsPair {
    int helper = -1, client = -1;
    explicit WinStreamRefusalsPair(int type) {
        int fds[2];
        if (::socketpair(AF_UNIX, type, 0, fds) != 0) std::abort();
        helper = fds[0];
        client = fds[1];
    }
    // Only the client end is closed here. The refusal has closed the helper end, and closing that
    // number again could hit a descriptor opened since.
    ~WinStreamRefusalsPair() { ::close(client); }
};

TEST(AdoptChannel, HandlesThatAreNoConnectedStreamAreRefusedAndClosed) {
    struct Case {
        const char* what;
        int fd;
    };
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    WinStreamRefusalsPair datagram(SOCK_DGRAM);
    WinStreamRefusalsPair packets(SOCK_SEQPACKET);
    int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Writing from the second byte leaves sun_path[0] zero, which puts the name in Linux's
    // abstract namespace: no socket file appears and none has to be removed. The process id keeps
    // test programs running at the same time from colliding.
    std::snprintf(addr.sun_path + 1, sizeof addr.sun_path - 1, "mw-adopt-%d", int(::getpid()));
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listening, 1), 0);
    int unconnected = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const Case cases[] = {{"a pipe", pipe_fds[0]},
                          {"a datagram socket", datagram.helper},
                          {"a packet socket", packets.helper},
                          {"a listening socket", listening},
                          {"an unconnected socket", unconnected}};
    // Each descriptor is open and valid when it is passed, so the refusal comes from its kind and
    // not from the parsing of the number.
    for (const Case& c : cases) {
        EXPECT_EQ(adopt_channel(std::to_string(c.fd)), nullptr) << c.what;
        EXPECT_FALSE(is_open(c.fd)) << c.what << " was left open";
    }
    ::close(pipe_fds[1]);
}

}  // namespace

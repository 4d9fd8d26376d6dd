#pragma once
// The helper's pipe on Linux: the inherited pipe handle is an inherited file
// descriptor of a connected stream socket. These are the handle checks and
// the waits that the pipe channel needs, in the system's own terms.
#include <cstdint>

namespace platform::helper_host {

// What the descriptor is, as far as adopting it as the client's pipe goes.
enum class ChannelKind : uint8_t {
    not_open,           // no such descriptor
    not_socket,         // a file, a pipe, a terminal...
    not_stream,         // a datagram or sequenced-packet socket (message mode)
    listening,          // the accepting end of a stream socket (the server end)
    unconnected,        // a stream socket without a peer
    connected_stream,   // the client end of a byte stream
};
ChannelKind classify_channel(int64_t fd);

// Clears the inherit flag: no started program receives the descriptor.
bool clear_inherit(int fd);
// Whether the descriptor would be passed to a started program.
bool is_inheritable(int fd);

void close_descriptor(int fd);

// A manual-reset event that wakes waits on the channel; signalled once for
// good (the stream is then stopped).
class StopEvent {
public:
    StopEvent() = default;
    ~StopEvent();
    StopEvent(const StopEvent&) = delete;
    StopEvent& operator=(const StopEvent&) = delete;
    bool create();
    bool signal();
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

enum class WaitResult : uint8_t { ready, stopped, failed };
// Waits without time limit until `fd` can be read (or written, with
// `for_write`), or the stop event is signalled.
WaitResult wait_channel(int fd, bool for_write, const StopEvent& stop);

// One non-blocking transfer: the count moved, 0 for the end of the stream,
// -1 when it would block, -2 on failure. Writes never raise SIGPIPE.
int64_t receive_some(int fd, uint8_t* buffer, uint32_t length);
int64_t send_some(int fd, const uint8_t* bytes, uint32_t length);

}  // namespace platform::helper_host

#pragma once
// The helper's pipe: the handle checks, events and transfers that the pipe
// channel needs, in the system's own terms. On Windows the inherited handle
// is the client end of a pipe, read and written with overlapped I/O; on
// Linux it is an inherited descriptor of a connected stream socket, read and
// written without blocking between waits.
#include <cstdint>

namespace platform::helper_host {

// A pipe handle (Windows) or a file descriptor (Linux).
using ChannelHandle = intptr_t;

// What the handle is, as far as adopting it as the client's pipe goes.
enum class ChannelKind : uint8_t {
    not_open,     // no such handle
    not_socket,   // not a pipe (Windows) or socket (Linux): a file, a terminal...
    not_stream,   // a message-mode pipe, a datagram or sequenced-packet socket
    listening,    // the server end of a pipe, the accepting end of a socket
    unconnected,  // a socket without a peer
    synchronous,  // a pipe opened for synchronous I/O: a read would block where no stop can end it
    connected_stream,  // the client end of a byte stream
};
ChannelKind classify_channel(int64_t handle);

// Clears the inherit flag: no started program receives the handle.
bool clear_inherit(ChannelHandle handle);
// Whether the handle would be passed to a started program.
bool is_inheritable(ChannelHandle handle);

void close_descriptor(ChannelHandle handle);

// The channel's events: the stop event, manual-reset and signalled once for
// good (the stream is then stopped), and on Windows one event for each
// direction's overlapped transfers.
class ChannelEvents {
  public:
    ChannelEvents() = default;
    ~ChannelEvents();
    ChannelEvents(const ChannelEvents&) = delete;
    ChannelEvents& operator=(const ChannelEvents&) = delete;
    bool create();
    bool signal_stop();

  private:
    friend uint32_t read_channel(ChannelHandle, uint8_t*, uint32_t, ChannelEvents&);
    friend uint32_t write_channel(ChannelHandle, const uint8_t*, uint32_t, ChannelEvents&);
    ChannelHandle stop_ = -1;
    // Windows only: the events of the overlapped reads and writes.
    [[maybe_unused]] ChannelHandle read_ = -1;
    [[maybe_unused]] ChannelHandle write_ = -1;
};

// Blocks until at least one byte has arrived; the count read (at most
// `length`), 0 when the stream ended, a call failed or the stop event was
// signalled (a transfer in progress is then cancelled and waited for).
uint32_t read_channel(ChannelHandle handle, uint8_t* buffer, uint32_t length,
                      ChannelEvents& events);
// Blocks until some of the bytes have been written; the count written, 0 on
// failure or stop as above. Writes to a closed peer fail (no SIGPIPE).
uint32_t write_channel(ChannelHandle handle, const uint8_t* bytes, uint32_t length,
                       ChannelEvents& events);

}  // namespace platform::helper_host

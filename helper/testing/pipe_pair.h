#pragma once
// The pipe between the desktop client and the helper as the tests make it:
// a connected stream socket pair on Linux, a byte-mode named pipe opened
// for overlapped I/O on Windows (the client holds the server end). Neither
// end is inherited by a started program unless pipe_inherit says so.
#include <cstddef>
#include <cstdint>

namespace helper::testing {

// A file descriptor (Linux) or a handle (Windows); -1 when there is none.
using PipeEnd = intptr_t;

// What the helper's end is, for a person reading a session.
extern const char* const kPipeKind;

struct PipePair {
    PipeEnd helper = -1;
    PipeEnd client = -1;
};
PipePair open_pipe_pair();

// Blocks until some bytes arrived; the count read, 0 at the end of the
// stream, on failure or after pipe_shutdown.
uint32_t pipe_read(PipeEnd end, uint8_t* buffer, uint32_t length);
// Writes every byte; false on failure (a closed peer raises no signal).
bool pipe_write(PipeEnd end, const uint8_t* bytes, size_t length);
// The client's end of sending: the helper then reads the end of the
// stream. Linux shuts down the sending direction alone; a Windows pipe has
// no half close, so once the helper has read every byte sent, the client's
// end is disconnected in both directions.
void pipe_finish_sending(PipeEnd end);
// Ends both directions; wakes a read blocked on `end`. The peer still reads
// what was sent before. A Windows pipe's client end has no shutdown: it is
// closed here (pipe_close then has nothing left to close).
void pipe_shutdown(PipeEnd end);
void pipe_close(PipeEnd end);
// A handle that is no end of a byte stream (a pipe on Linux, a file on
// Windows), for adoption to refuse; closed with pipe_close.
PipeEnd open_non_stream();
// Sets or clears whether started programs inherit `end`.
bool pipe_inherit(PipeEnd end, bool inherit);
bool pipe_is_open(PipeEnd end);

}  // namespace helper::testing

#pragma once
// The renderer's end of frame sending: a frame with content goes out as
// message 64, or as the delta frame 73 against the previous frame when that
// is shorter. The delta plan cuts the record block into runs (its head and
// one run per display record), matches them against the previous frame's
// runs and picks the cheapest sequence of inline and reference chunks.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "widget/remote/frames.h"
#include "widget/remote/remote.h"

namespace renderer_end {

using remote::DeltaChunk;
using remote::FrameRuns;

// What a chunk costs in message 73.
inline constexpr uint32_t kInlineChunkCost = 5;
inline constexpr uint32_t kReferenceChunkCost = 9;

// The bytes of run i; i + 1 must be an offset index.
std::string_view run_bytes(const FrameRuns& runs, size_t i);

// Whether current run `current_index` equals previous run
// `previous_index` byte for byte; false when the latter is not a run.
bool runs_equal(const FrameRuns& previous, const FrameRuns& current, size_t current_index,
                size_t previous_index);

// 64-bit FNV-1a of every run.
std::vector<uint64_t> run_hashes(const FrameRuns& runs);

// The hash index of a frame kept as the previous one.
std::vector<remote::RunHash> hash_index(std::span<const uint64_t> hashes);

// The cheapest chunk sequence for the current runs against the previous
// frame's; empty when no reference is worth sending. `previous` needs its
// hash index, `hashes` one hash per current run.
std::vector<DeltaChunk> plan_delta(const FrameRuns& previous, const FrameRuns& current,
                                   std::span<const uint64_t> hashes);

// Sends `frame` (its header already written) under the channel's lock:
// message 64, or 73 when a delta against the channel's previous frame is
// strictly shorter; then keeps this frame as the previous one (a frame
// without content leaves the kept one, a block past the layout budget
// drops it). A frame that does not fit fails the channel with "a message
// past the caps". True when a frame message was sent.
bool send_frame(remote::RemoteChannel& channel, const remote::Frame& frame);

}  // namespace renderer_end

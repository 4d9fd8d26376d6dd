// Reads arbitrary bytes as a frame message (64 or 73) and, cut into two
// frames' runs, plans a delta between them. A message that reads rebuilds
// its block or says why not; a frame whose records read writes again; a
// plan rebuilds the current block exactly, refers only to the previous
// block and never costs more than sending every run inline.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "widget/ends/renderer_end.h"
#include "widget/wire/records.h"

namespace {

// The same bytes serve two independent checks. The first decodes them as a message and then
// rebuilds a delta, or takes a full frame to records and encodes those again. The second folds
// them into two lists of runs, plans a delta and replays its chunks against the previous list.
// Nothing passes from one check to the other. A broken condition aborts, while a refusal with one
// of the listed errors is a normal result.
bool known_error(std::string_view e) {
    return e == remote::kFrameTruncated || e == remote::kNotAFrame || e == remote::kFramePastCaps ||
           e == remote::kBadChunk || e == remote::kBadRectBlock || e == remote::kTrailingBytes;
}

void read_message(std::string_view bytes, const remote::RemoteCaps& caps) {
    const auto decoded = remote::decode_frame_message(bytes, caps);
    if (!decoded) {
        if (!known_error(decoded.error())) std::abort();
        return;
    }
    if (decoded->kind == remote::kDeltaFrameKind) {
        // The message's own bytes are passed as the base for the delta, so references have
        // something to point into. A rebuilt block must have the announced total, and the one
        // refusal accepted is kBadChunk.
        const auto block = remote::rebuild_delta_block(*decoded, bytes);
        if (block && block->size() != decoded->total) std::abort();
        if (!block && block.error() != remote::kBadChunk) std::abort();
        return;
    }
    if (decoded->has_content == 0) return;
    const auto records = wire::decode_display_records(decoded->block, caps);
    // The message can decode while its block does not hold readable records, so bad or left-over
    // record bytes end the check without an abort.
    if (!records || records->consumed != decoded->block.size()) return;
    remote::Frame frame;
    frame.frame_id = decoded->frame_id;
    frame.header = decoded->header;
    frame.has_content = 1;
    frame.rects = decoded->rects;
    frame.records = std::move(records->records);
    std::string out;
    remote::RecordLayout layout;
    if (!remote::encode_frame_with_layout(frame, caps, out, caps.max_delta_base_bytes, layout))
        return;
    // The layout reported by the encoder must agree with what the decoder finds in the output, and
    // its last offset must be the end of the block.
    const auto again = remote::decode_frame_message(out, caps);
    if (!again || again->block.size() != layout.block_length) std::abort();
    if (!layout.offsets.empty() && layout.offsets.back() != layout.block_length) std::abort();
}

// Runs of 1 to 32 bytes, their lengths taken from `lengths`.
renderer_end::FrameRuns cut(std::string_view bytes, std::string_view lengths) {
    renderer_end::FrameRuns runs;
    runs.bytes.assign(bytes);
    // There is one more offset than there are runs: the first is 0 and the last is the size of the
    // bytes. Empty bytes leave just the 0.
    runs.offsets.push_back(0);
    size_t at = 0;
    size_t i = 0;
    while (at < bytes.size()) {
        // The added 1 keeps a run from being empty, so the loop moves on. A length byte of 37
        // gives 37 % 32 + 1 = 6. The length bytes are reused in a circle when they run out.
        const size_t n =
            lengths.empty() ? 8 : size_t(uint8_t(lengths[i++ % lengths.size()]) % 32) + 1;
        at = std::min(bytes.size(), at + n);
        runs.offsets.push_back(static_cast<uint32_t>(at));
    }
    return runs;
}

void plan(std::string_view bytes) {
    if (bytes.size() < 4) return;
    // Small alphabets make equal runs common.
    std::string folded(bytes);
    for (char& c : folded) c = static_cast<char>(uint8_t(c) % 4);
    const size_t half = folded.size() / 2;
    renderer_end::FrameRuns previous =
        cut(std::string_view(folded).substr(0, half), bytes.substr(0, 8));
    // The start is clamped because substr throws past the end. An input of 8 bytes or fewer leaves
    // no length bytes here, and cut then makes runs of 8.
    const renderer_end::FrameRuns current = cut(std::string_view(folded).substr(half),
                                                bytes.substr(std::min<size_t>(8, bytes.size()), 8));
    // The index is built for the previous frame before planning, as the planner is handed the
    // current frame's hashes separately.
    previous.hash_index = renderer_end::hash_index(renderer_end::run_hashes(previous));
    const auto chunks =
        renderer_end::plan_delta(previous, current, renderer_end::run_hashes(current));
    if (chunks.empty()) return;
    std::string rebuilt;
    uint64_t referenced = 0;
    uint64_t cost = 0;
    for (const auto& c : chunks) {
        if (c.bytes.empty()) {
            // The sum is taken in 64 bits so that a large offset cannot wrap around and pass the
            // bound.
            if (c.length == 0 || uint64_t(c.offset) + c.length > previous.bytes.size())
                std::abort();
            rebuilt.append(previous.bytes, c.offset, c.length);
            referenced += c.length;
            cost += renderer_end::kReferenceChunkCost;
        } else {
            if (c.offset != 0 || c.length != 0) std::abort();
            rebuilt += c.bytes;
            cost += renderer_end::kInlineChunkCost + c.bytes.size();
        }
    }
    // Each reference was already checked on its own; the total is bounded too, so repeated
    // references cannot add up to more than the previous block.
    if (rebuilt != current.bytes || referenced > previous.bytes.size()) std::abort();
    // Sending all runs inline costs one chunk's overhead plus the bytes, and that is the ceiling.
    if (cost > current.bytes.size() + renderer_end::kInlineChunkCost) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    remote::RemoteCaps caps;
    caps.max_display_records = 4096;
    caps.max_frame_rects = 256;
    read_message(bytes, caps);
    plan(bytes);
    return 0;
}

#pragma once
// Frame messages: the full frame (kind 64) with its header, record block
// and rectangle block, the header alone (kind 65), and the delta frame
// (kind 73), whose record block the client rebuilds from byte ranges of the
// previous frame's block and new bytes. The encoders keep no state; one
// that does not fit leaves the output exactly as it was.
#include <array>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "widget/document/display_list.h"
#include "widget/remote/remote.h"

namespace remote {

inline constexpr uint8_t kFrameKind = 64;
inline constexpr uint8_t kFrameHeaderKind = 65;
inline constexpr uint8_t kDeltaFrameKind = 73;
inline constexpr size_t kFrameHeaderBytes = 23;
inline constexpr uint8_t kRectBlockKind = 2;
inline constexpr uint8_t kRectBlockVersion = 1;

struct FrameHeader {
    double width = 0;
    uint32_t content_height = 0;
    uint8_t needs_paint = 0;
    uint8_t more_frames = 0;
    double next_frame_delay = std::numeric_limits<double>::infinity();
    uint8_t frame_requested = 0;
};

struct FrameRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};
using FrameRects = std::optional<std::vector<FrameRect>>;

struct Frame {
    uint64_t frame_id = 0;
    FrameHeader header;
    FrameRects rects;
    std::vector<document::DisplayRecord> records;
    uint8_t has_content = 0;
};

// Where each record of an encoded frame lies: `offsets` holds every
// record's start within the record block and then the block's length, or
// nothing when the block was past the layout budget; `block_start` is the
// block's first byte in the output buffer.
struct RecordLayout {
    std::vector<uint32_t> offsets;
    uint32_t block_start = 0;
    uint32_t block_length = 0;
};

// Inline bytes, or a reference to [offset, offset + length) of the base
// frame's record block.
struct DeltaChunk {
    Bytes bytes;
    uint32_t offset = 0;
    uint32_t length = 0;
};

struct DeltaFrame {
    uint64_t frame_id = 0;
    FrameHeader header;
    uint64_t base_frame_id = 0;
    FrameRects rects;
    std::vector<DeltaChunk> chunks;
};

// Appends the 23 header bytes.
void encode_frame_header(Bytes& out, const FrameHeader& header);

// Appends the frame body (everything after the kind and version bytes) and
// says whether the frame fits; `message_start` is where the message's kind
// byte is. With `layout`, fills it when the frame fits. The bytes appended
// by a frame that does not fit stay; the callers below cut them.
bool encode_frame(Bytes& out, size_t message_start, const Frame& frame, const RemoteCaps& caps,
                  uint32_t layout_budget, RecordLayout* layout);

// Appends message 64; false, with the output cut back, when it does not fit.
bool encode_frame_message(const Frame& frame, const RemoteCaps& caps, Bytes& out);
bool encode_frame_with_layout(const Frame& frame, const RemoteCaps& caps, Bytes& out,
                              uint32_t layout_budget, RecordLayout& layout);

// Appends message 65.
void encode_frame_header_message(Bytes& out, const FrameHeader& header);

// Appends message 73; false, with the output cut back, when a chunk is
// malformed or the delta or the frame it rebuilds is past the caps.
bool encode_delta_frame(const DeltaFrame& delta, const RemoteCaps& caps, Bytes& out);

// Appends the rectangle block; false, with the output cut back, when there
// are more than `limit` rectangles.
bool encode_rect_block(Bytes& out, const FrameRects& rects, uint32_t limit);

// Appends the three claim bytes of messages 67 and 69.
void encode_claim_flags(Bytes& out, const std::array<uint8_t, 3>& flags);

// The client's reading of frame messages, for the reference client and
// tests. Views point into the message.
struct DecodedFrame {
    uint8_t kind = 0;  // 64 or 73
    uint64_t frame_id = 0;
    FrameHeader header;
    uint8_t has_content = 0;
    std::string_view block;  // message 64
    uint64_t base_frame_id = 0;
    uint32_t total = 0;
    std::vector<DeltaChunk> chunks;  // message 73
    FrameRects rects;
};

inline constexpr std::string_view kFrameTruncated = "the frame message ends early";
inline constexpr std::string_view kNotAFrame = "not a frame message";
inline constexpr std::string_view kFramePastCaps = "the frame message is past the caps";
inline constexpr std::string_view kBadChunk = "a malformed delta chunk";
inline constexpr std::string_view kBadRectBlock = "a malformed rectangle block";
inline constexpr std::string_view kTrailingBytes = "bytes after the frame message";

std::expected<DecodedFrame, std::string_view> decode_frame_message(std::string_view bytes,
                                                                   const RemoteCaps& caps);

// Rebuilds a delta frame's record block from the base frame's block;
// fails when a reference reaches past the base or the length is not the
// announced total.
std::expected<Bytes, std::string_view> rebuild_delta_block(const DecodedFrame& delta,
                                                           std::string_view base_block);

}  // namespace remote

/*
 * Writes full, header-only and delta frame messages to a byte buffer and reads the full and delta
 * ones back. The encoders append in place: a length field is written as 0, its block follows, and
 * the field is patched once the block's size is known. The message encoders remember where they
 * started so that they can cut back to that point. The decoder checks the bytes left before each
 * group of reads, since its Reader checks nothing itself. A decoded delta still holds references,
 * which rebuild_delta_block resolves against the base frame's block.
 */
#include "widget/remote/frames.h"

#include <bit>

#include "platform/system/fatal.h"
#include "widget/wire/put_bytes.h"
#include "widget/wire/records.h"

namespace remote {

namespace {

using wire::patch_u32;
using wire::put_f64;
using wire::put_u32;
using wire::put_u64;
using wire::put_u8;

// Stops through fatal_stop instead of returning false: a length past 32 bits would otherwise be
// truncated and put a wrong prefix in the message.
uint32_t to_u32(size_t v, std::string_view where) {
    if (v > std::numeric_limits<uint32_t>::max())
        platform::fatal_stop("frame offset past 32 bits: ", where);
    return static_cast<uint32_t>(v);
}

// Returns false in every case, so that a caller can cut the output and report failure in one
// statement.
bool fail_cut(Bytes& out, size_t start) {
    out.resize(start);
    return false;
}

// Message 64 into `out`; cut back when it does not fit.
bool frame_message(const Frame& frame, const RemoteCaps& caps, Bytes& out, uint32_t budget,
                   RecordLayout* layout) {
    const size_t start = out.size();
    put_u8(out, kFrameKind);
    put_u8(out, 1);
    if (!encode_frame(out, start, frame, caps, budget, layout)) return fail_cut(out, start);
    // encode_frame holds a frame without content to max_frame_bytes only, so the message cap is
    // checked here for that case too.
    if (out.size() - start > caps.max_message_bytes) return fail_cut(out, start);
    return true;
}

}  // namespace

void encode_frame_header(Bytes& out, const FrameHeader& header) {
    put_f64(out, header.width);
    put_u32(out, header.content_height);
    put_u8(out, header.needs_paint);
    put_u8(out, header.more_frames);
    put_f64(out, header.next_frame_delay);
    put_u8(out, header.frame_requested);
}

void encode_frame_header_message(Bytes& out, const FrameHeader& header) {
    put_u8(out, kFrameHeaderKind);
    put_u8(out, 1);
    encode_frame_header(out, header);
}

bool encode_rect_block(Bytes& out, const FrameRects& rects, uint32_t limit) {
    // Checked before the first byte is written, so a refusal leaves nothing to cut. An absent list
    // and an empty one stay distinct: the block is 3 bytes for the first and 7 for the second,
    // which carries a count of 0.
    if (rects && rects->size() > limit) return false;
    put_u8(out, kRectBlockKind);
    put_u8(out, kRectBlockVersion);
    put_u8(out, rects ? 1 : 0);
    if (rects) {
        put_u32(out, static_cast<uint32_t>(rects->size()));
        for (const FrameRect& r : *rects) wire::encode_rect(out, r.x, r.y, r.width, r.height);
    }
    return true;
}

void encode_claim_flags(Bytes& out, const std::array<uint8_t, 3>& flags) {
    for (const uint8_t f : flags) put_u8(out, f);
}

bool encode_frame(Bytes& out, size_t message_start, const Frame& frame, const RemoteCaps& caps,
                  uint32_t layout_budget, RecordLayout* layout) {
    put_u64(out, frame.frame_id);
    encode_frame_header(out, frame.header);
    put_u8(out, frame.has_content);
    if (frame.has_content == 0) {
        // A frame marked as having no content ends at its flag byte, so records or rectangles
        // given with it would be lost silently; it is refused instead.
        if (!frame.records.empty() || frame.rects) return false;
        return out.size() - message_start <= caps.max_frame_bytes;
    }
    const size_t l1_at = out.size();
    put_u32(out, 0);
    const size_t block_start = out.size();
    std::vector<uint32_t> offsets;
    std::vector<uint32_t>* wanted = nullptr;
    // Offsets are gathered only when the record count suits the budget: a budget of 21 admits (21
    // - 6) / 5 = 3 records. The test for 6 comes first because the unsigned subtraction would wrap
    // below it.
    if (layout != nullptr && layout_budget >= 6 &&
        frame.records.size() <= (layout_budget - 6) / 5) {
        wanted = &offsets;
    }
    if (!wire::encode_display_records(out, caps, frame.records, wanted, layout_budget)) {
        out.resize(block_start);
        return false;
    }
    const uint32_t l1 = to_u32(out.size() - block_start, "record block");
    patch_u32(out, l1_at, l1);
    const size_t l2_at = out.size();
    put_u32(out, 0);
    if (!encode_rect_block(out, frame.rects, caps.max_frame_rects)) return false;
    // The 4 bytes of the length field itself are not part of the length it announces.
    const uint32_t l2 = to_u32(out.size() - l2_at - 4, "rectangle block");
    patch_u32(out, l2_at, l2);
    // 42 is everything around the two blocks: kind and version 2, frame id 8, header 23, content
    // flag 1 and two length fields of 4. The sum is taken in 64 bits so that it cannot wrap before
    // the caps are compared.
    const uint64_t size = 42 + uint64_t(l1) + l2;
    if (size > caps.max_frame_bytes || size > caps.max_message_bytes) return false;
    // Filled only after the last size check, so a refused frame leaves the caller's layout as it
    // was. The offsets are empty here when the budget ruled them out, while the block's start and
    // length are still set.
    if (layout != nullptr) {
        layout->offsets = std::move(offsets);
        layout->block_start = to_u32(block_start, "record block start");
        layout->block_length = l1;
    }
    return true;
}

bool encode_frame_message(const Frame& frame, const RemoteCaps& caps, Bytes& out) {
    return frame_message(frame, caps, out, 0, nullptr);
}

bool encode_frame_with_layout(const Frame& frame, const RemoteCaps& caps, Bytes& out,
                              uint32_t layout_budget, RecordLayout& layout) {
    return frame_message(frame, caps, out, layout_budget, &layout);
}

bool encode_delta_frame(const DeltaFrame& delta, const RemoteCaps& caps, Bytes& out) {
    const size_t start = out.size();
    const uint64_t limit = caps.max_delta_base_bytes;
    put_u8(out, kDeltaFrameKind);
    put_u8(out, 1);
    if (delta.chunks.size() > uint64_t(caps.max_display_records) + 1) return fail_cut(out, start);
    uint64_t total = 0;
    uint64_t referenced = 0;
    // This first pass validates the chunks and adds up the rebuilt block's length, which has to be
    // written ahead of the chunks. Non-empty bytes mark an inline chunk, whose offset and length
    // must be 0; otherwise the chunk is a reference and needs a length above 0.
    for (const DeltaChunk& c : delta.chunks) {
        if (!c.bytes.empty()) {
            if (c.offset != 0 || c.length != 0) return fail_cut(out, start);
            total += c.bytes.size();
        } else {
            if (c.length == 0 || uint64_t(c.offset) + c.length > limit) return fail_cut(out, start);
            total += c.length;
            referenced += c.length;
        }
        if (total > limit) return fail_cut(out, start);
    }
    if (referenced > limit) return fail_cut(out, start);
    put_u64(out, delta.frame_id);
    encode_frame_header(out, delta.header);
    put_u64(out, delta.base_frame_id);
    put_u32(out, static_cast<uint32_t>(total));
    put_u32(out, static_cast<uint32_t>(delta.chunks.size()));
    for (const DeltaChunk& c : delta.chunks) {
        if (!c.bytes.empty()) {
            const uint64_t n = c.bytes.size();
            // Tested before the append, so an oversized chunk is not copied first. The 5 bytes are
            // the chunk's tag and its length.
            if (n > limit || out.size() - start + 5 + n > caps.max_message_bytes) {
                return fail_cut(out, start);
            }
            put_u8(out, 1);
            put_u32(out, static_cast<uint32_t>(n));
            out.append(c.bytes);
        } else {
            put_u8(out, 0);
            put_u32(out, c.offset);
            put_u32(out, c.length);
        }
    }
    const size_t l2_at = out.size();
    put_u32(out, 0);
    if (!encode_rect_block(out, delta.rects, caps.max_frame_rects)) return fail_cut(out, start);
    const uint32_t l2 = to_u32(out.size() - l2_at - 4, "rectangle block");
    patch_u32(out, l2_at, l2);
    const uint64_t size = out.size() - start;
    // The full frame that the delta stands for must fit the caps as well. One reference to 1000
    // bytes with no rectangle list makes a 65-byte delta, but rebuilt is 42 + 1000 + 3 = 1045.
    const uint64_t rebuilt = 42 + total + l2;
    if (size > caps.max_frame_bytes || size > caps.max_message_bytes ||
        rebuilt > caps.max_frame_bytes || rebuilt > caps.max_message_bytes) {
        return fail_cut(out, start);
    }
    return true;
}

namespace {

// Reads little-endian values without bounds checks: callers must ask has() for the bytes first.
// This also keeps at_ within the view, on which the subtractions in has() and left() depend.
class Reader {
  public:
    explicit Reader(std::string_view b) : b_(b) {}
    bool has(size_t n) const { return b_.size() - at_ >= n; }
    size_t left() const { return b_.size() - at_; }
    uint8_t u8() { return static_cast<uint8_t>(b_[at_++]); }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b_[at_ + size_t(i)]);
        at_ += 4;
        return v;
    }
    uint64_t u64() {
        // The low half is read in a statement of its own, because the order of two u32() calls
        // within one expression would not be fixed.
        const uint64_t lo = u32();
        return lo | (uint64_t(u32()) << 32);
    }
    float f32() { return std::bit_cast<float>(u32()); }
    double f64() { return std::bit_cast<double>(u64()); }
    std::string_view take(size_t n) {
        const std::string_view v = b_.substr(at_, n);
        at_ += n;
        return v;
    }

  private:
    std::string_view b_;
    size_t at_ = 0;
};

FrameHeader read_header(Reader& r) {
    FrameHeader h;
    h.width = r.f64();
    h.content_height = r.u32();
    h.needs_paint = r.u8();
    h.more_frames = r.u8();
    h.next_frame_delay = r.f64();
    h.frame_requested = r.u8();
    return h;
}

// The L2 length and the rectangle block it announces, to the message's end.
std::expected<FrameRects, std::string_view> read_rect_block(Reader& r, const RemoteCaps& caps) {
    if (!r.has(4)) return std::unexpected(kFrameTruncated);
    const uint32_t l2 = r.u32();
    // A length beyond the message is a truncation, and one that stops short of its end means
    // trailing bytes. The equality holds because this block is the last part of both messages.
    if (!r.has(l2)) return std::unexpected(kFrameTruncated);
    if (r.left() != l2) return std::unexpected(kTrailingBytes);
    Reader block(r.take(l2));
    if (!block.has(3)) return std::unexpected(kBadRectBlock);
    if (block.u8() != kRectBlockKind || block.u8() != kRectBlockVersion) {
        return std::unexpected(kBadRectBlock);
    }
    const uint8_t present = block.u8();
    if (present > 1) return std::unexpected(kBadRectBlock);
    FrameRects rects;
    if (present == 1) {
        if (!block.has(4)) return std::unexpected(kBadRectBlock);
        const uint32_t n = block.u32();
        if (n > caps.max_frame_rects) return std::unexpected(kFramePastCaps);
        // The remaining bytes must match the count exactly, 32 for two rectangles, which covers
        // the unchecked reads in the loop below.
        if (block.left() != size_t(n) * 16) return std::unexpected(kBadRectBlock);
        // Engages the optional even when n is 0, so an empty list does not come back as an absent
        // one.
        rects.emplace();
        rects->reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            FrameRect rect;
            rect.x = block.f32();
            rect.y = block.f32();
            rect.width = block.f32();
            rect.height = block.f32();
            rects->push_back(rect);
        }
    } else if (block.left() != 0) {
        return std::unexpected(kBadRectBlock);
    }
    return rects;
}

}  // namespace

std::expected<DecodedFrame, std::string_view> decode_frame_message(std::string_view bytes,
                                                                   const RemoteCaps& caps) {
    if (bytes.size() > caps.max_message_bytes) return std::unexpected(kFramePastCaps);
    Reader r(bytes);
    if (!r.has(2)) return std::unexpected(kFrameTruncated);
    DecodedFrame f;
    f.kind = r.u8();
    if ((f.kind != kFrameKind && f.kind != kDeltaFrameKind) || r.u8() != 1) {
        return std::unexpected(kNotAFrame);
    }
    if (!r.has(8 + kFrameHeaderBytes)) return std::unexpected(kFrameTruncated);
    f.frame_id = r.u64();
    f.header = read_header(r);
    if (f.kind == kFrameKind) {
        if (!r.has(1)) return std::unexpected(kFrameTruncated);
        f.has_content = r.u8();
        if (f.has_content == 0) {
            if (r.left() != 0) return std::unexpected(kTrailingBytes);
            return f;
        }
        if (f.has_content != 1) return std::unexpected(kNotAFrame);
        if (!r.has(4)) return std::unexpected(kFrameTruncated);
        const uint32_t l1 = r.u32();
        if (!r.has(l1)) return std::unexpected(kFrameTruncated);
        // The records are not decoded here; the block is a view that is valid only as long as the
        // message bytes are.
        f.block = r.take(l1);
    } else {
        f.has_content = 1;
        if (!r.has(16)) return std::unexpected(kFrameTruncated);
        f.base_frame_id = r.u64();
        f.total = r.u32();
        const uint32_t count = r.u32();
        if (f.total > caps.max_delta_base_bytes || count > uint64_t(caps.max_display_records) + 1) {
            return std::unexpected(kFramePastCaps);
        }
        // Every chunk takes at least 5 bytes: a count past what is left is short.
        if (r.left() / 5 < count) return std::unexpected(kFrameTruncated);
        f.chunks.reserve(count);
        uint64_t sum = 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (!r.has(1)) return std::unexpected(kFrameTruncated);
            const uint8_t tag = r.u8();
            DeltaChunk c;
            if (tag == 1) {
                if (!r.has(4)) return std::unexpected(kFrameTruncated);
                const uint32_t n = r.u32();
                // An empty inline chunk would later be taken for a reference, since
                // rebuild_delta_block tells the two apart by whether bytes is empty.
                if (n == 0) return std::unexpected(kBadChunk);
                if (!r.has(n)) return std::unexpected(kFrameTruncated);
                c.bytes.assign(r.take(n));
                sum += n;
            } else if (tag == 0) {
                if (!r.has(8)) return std::unexpected(kFrameTruncated);
                c.offset = r.u32();
                c.length = r.u32();
                if (c.length == 0) return std::unexpected(kBadChunk);
                sum += c.length;
            } else {
                return std::unexpected(kBadChunk);
            }
            // Stops at the first chunk that passes the announced total; the check after the loop
            // catches a sum that falls short. Offsets are not compared with the base here, as its
            // block is not at hand.
            if (sum > f.total) return std::unexpected(kBadChunk);
            f.chunks.push_back(std::move(c));
        }
        if (sum != f.total) return std::unexpected(kBadChunk);
    }
    auto rects = read_rect_block(r, caps);
    if (!rects) return std::unexpected(rects.error());
    f.rects = std::move(*rects);
    return f;
}

// The caller must pass the block of the frame named by base_frame_id, as the id is not compared
// here.
std::expected<Bytes, std::string_view> rebuild_delta_block(const DecodedFrame& delta,
                                                           std::string_view base_block) {
    Bytes block;
    block.reserve(delta.total);
    for (const DeltaChunk& c : delta.chunks) {
        if (!c.bytes.empty()) {
            block.append(c.bytes);
        } else {
            // Added in 64 bits: in 32 bits, offset 0xffffffff with length 2 would wrap to 1 and
            // pass. The check also keeps substr from throwing or returning fewer bytes.
            if (uint64_t(c.offset) + c.length > base_block.size())
                return std::unexpected(kBadChunk);
            block.append(base_block.substr(c.offset, c.length));
        }
    }
    if (block.size() != delta.total) return std::unexpected(kBadChunk);
    return block;
}

}  // namespace remote

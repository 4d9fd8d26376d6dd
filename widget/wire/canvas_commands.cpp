/*
 * Turns a run of canvas draw records into one compact binary block and hands it to a channel. Each
 * command reserves room for its two masks, appends the fields that differ from their defaults in
 * rising bit order, then patches the masks in. One table of clip and pixel addresses is shared by
 * the whole block, so command order decides where a payload stands in full. A refusal returns
 * false up through the helpers to the sender, which fails the channel instead of sending.
 */
#include "widget/wire/canvas_commands.h"

#include <algorithm>
#include <bit>
#include <unordered_map>
#include "widget/wire/put_bytes.h"

namespace wire {

using canvas::CanvasDrawRecord;

namespace {

// Comparing bits keeps the round trip exact: -0.0 differs from 0 and is written, and a NaN equals
// a default of the same bits, where != would say otherwise.
bool differs(float v, float default_value) {
    return std::bit_cast<uint32_t>(v) != std::bit_cast<uint32_t>(default_value);
}

// The limit is tested on the full size_t before the narrowing cast, and a refused span appends
// nothing, not even its length.
bool put_bytes(std::string& out, std::span<const uint8_t> bytes, uint32_t limit) {
    if (bytes.size() > limit) return false;
    put_u32(out, static_cast<uint32_t>(bytes.size()));
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}

bool put_floats(std::string& out, std::span<const float> values, uint32_t limit) {
    if (values.size() > limit) return false;
    put_u32(out, static_cast<uint32_t>(values.size()));
    for (const float v : values) put_f32(out, v);
    return true;
}

// A float field behind its bit: written when it differs from its default.
struct Writer {
    // Both members are references, so writes land in the command's own buffer and the bits in the
    // caller's mask.
    std::string& out;
    uint32_t& mask;
    void real(float v, float default_value, uint32_t bit) {
        if (!differs(v, default_value)) return;
        put_f32(out, v);
        mask |= bit;
    }
    // Zero is the fixed default here, so a caller cannot tell an explicit 0 from an absent field.
    void word(uint32_t v, uint32_t bit) {
        if (v == 0) return;
        put_u32(out, v);
        mask |= bit;
    }
};

// Keys are addresses, so the lists and pixel blocks must stay alive and in place until the block
// is encoded.
struct Payloads {
    std::unordered_map<const canvas::ClipList*, uint32_t> clips;
    std::unordered_map<const std::vector<uint8_t>*, uint32_t> pixels;
};

// The kind byte is written even when it is 0; the other parts depend on a mask byte of their own,
// separate from the command's masks.
bool put_paint(std::string& out, const remote::RemoteCaps& caps, const CanvasDrawRecord& c) {
    put_u8(out, c.paint_kind);
    // Kept as an offset, since later appends may reallocate the string and leave a pointer
    // dangling.
    const size_t mask_at = out.size();
    put_u8(out, 0);
    uint8_t mask = 0;
    if (c.color != canvas::kOpaqueBlack) {
        put_u32(out, c.color);
        mask |= 1;
    }
    bool geometry = false;
    // One differing value sends the whole geometry array, so no per-element bits are needed.
    for (const float v : c.paint_geometry) geometry = geometry || differs(v, 0);
    if (geometry) {
        for (const float v : c.paint_geometry) put_f32(out, v);
        mask |= 2;
    }
    if (!c.stops.empty()) {
        if (c.stops.size() > caps.max_record_pairs) return false;
        put_u32(out, static_cast<uint32_t>(c.stops.size()));
        for (const canvas::ColorStop& s : c.stops) {
            put_f32(out, s.offset);
            put_u32(out, s.color);
        }
        mask |= 4;
    }
    out[mask_at] = static_cast<char>(mask);
    return true;
}

bool put_clip(std::string& out, const remote::RemoteCaps& caps, Payloads& payloads,
              const canvas::ClipList& clip) {
    if (const uint32_t index = payload_reference(payloads.clips, &clip); index != 0) {
        put_u32(out, index);
        return true;
    }
    // Index 0 announces a body that follows. Commands with clips A, B, A write 0 and A's body, 0
    // and B's body, then just 1.
    put_u32(out, 0);
    if (clip.size() > caps.max_canvas_items) return false;
    put_u32(out, static_cast<uint32_t>(clip.size()));
    for (const canvas::ClipEntry& e : clip) {
        if (!put_bytes(out, e.verbs, caps.max_record_bytes)) return false;
        if (!put_floats(out, e.coords, caps.max_record_values)) return false;
        put_u8(out, e.fill_rule);
    }
    return true;
}

bool put_pixels(std::string& out, const remote::RemoteCaps& caps, Payloads& payloads,
                const std::vector<uint8_t>& pixels) {
    if (const uint32_t index = payload_reference(payloads.pixels, &pixels); index != 0) {
        put_u32(out, index);
        return true;
    }
    put_u32(out, 0);
    return put_bytes(out, pixels, caps.max_pixel_bytes);
}

// A command whose sole change is a line width of 2 takes 13 bytes: the kind, a = 16, b = 0 and one
// float. The order of the steps below is the wire order, so moving one changes the format.
bool put_command(std::string& out, const remote::RemoteCaps& caps, Payloads& payloads,
                 const CanvasDrawRecord& c) {
    put_u8(out, static_cast<uint8_t>(c.kind));
    // The masks are known only after the fields are written, so eight zero bytes hold their place.
    const size_t masks_at = out.size();
    put_u32(out, 0);
    put_u32(out, 0);
    uint32_t a = 0;
    uint32_t b = 0;
    Writer wa{out, a};
    Writer wb{out, b};
    // Either half being non-empty writes both, the empty one as a bare zero length.
    if (!c.verbs.empty() || !c.coords.empty()) {
        if (!put_bytes(out, c.verbs, caps.max_record_bytes)) return false;
        if (!put_floats(out, c.coords, caps.max_record_values)) return false;
        a |= 1u << 0;
    }
    // The bit carries the whole value, with no bytes behind it; bit 23 of a and bit 2 of b work
    // the same way.
    if (c.fill_rule == 1) a |= 1u << 1;
    // This test must cover everything put_paint can write, or a changed paint would be dropped.
    bool paint = c.paint_kind != 0 || c.color != canvas::kOpaqueBlack || !c.stops.empty();
    for (const float v : c.paint_geometry) paint = paint || differs(v, 0);
    if (paint) {
        if (!put_paint(out, caps, c)) return false;
        a |= 1u << 2;
    }
    constexpr std::array<float, 6> kIdentity{1, 0, 0, 1, 0, 0};
    bool transformed = false;
    for (size_t i = 0; i < 6; ++i)
        transformed = transformed || differs(c.transform[i], kIdentity[i]);
    if (transformed) {
        for (const float v : c.transform) put_f32(out, v);
        a |= 1u << 3;
    }
    wa.real(c.line_width, 1, 1u << 4);
    wa.word(c.line_cap, 1u << 5);
    wa.word(c.line_join, 1u << 6);
    wa.real(c.miter_limit, 10, 1u << 7);
    if (!c.line_dash.empty()) {
        if (!put_floats(out, c.line_dash, caps.max_record_values)) return false;
        a |= 1u << 8;
    }
    wa.real(c.line_dash_offset, 0, 1u << 9);
    wa.real(c.global_alpha, 1, 1u << 10);
    if (c.composite != 0) {
        put_u8(out, c.composite);
        a |= 1u << 11;
    }
    wa.word(c.shadow_color, 1u << 12);
    wa.real(c.shadow_blur, 0, 1u << 13);
    wa.real(c.shadow_offset_x, 0, 1u << 14);
    wa.real(c.shadow_offset_y, 0, 1u << 15);
    // A null clip leaves the bit clear, while an empty list sets it and writes a count of 0, so
    // the two stay distinct.
    if (c.clip) {
        if (!put_clip(out, caps, payloads, *c.clip)) return false;
        a |= 1u << 16;
    }
    wa.word(c.font_id, 1u << 17);
    if (!c.text.empty()) {
        if (c.text.size() > caps.max_record_text_bytes) return false;
        put_u32(out, static_cast<uint32_t>(c.text.size()));
        out.append(c.text);
        a |= 1u << 18;
    }
    wa.real(c.text_x, 0, 1u << 19);
    wa.real(c.text_y, 0, 1u << 20);
    wa.real(c.text_scale, 1, 1u << 21);
    wa.real(c.text_align_offset, 0, 1u << 22);
    if (c.stroke_text == 1) a |= 1u << 23;
    wa.word(c.image_resource, 1u << 24);
    wa.word(static_cast<uint32_t>(c.source_canvas), 1u << 25);
    wa.real(c.sx, 0, 1u << 26);
    wa.real(c.sy, 0, 1u << 27);
    // The default is -1, so a source width or height of 0 is written out.
    wa.real(c.sw, -1, 1u << 28);
    wa.real(c.sh, -1, 1u << 29);
    wa.real(c.dx, 0, 1u << 30);
    wa.real(c.dy, 0, 1u << 31);
    wb.real(c.dw, 0, 1u << 0);
    wb.real(c.dh, 0, 1u << 1);
    if (c.image_smoothing == 0) b |= 1u << 2;
    if (c.pixels) {
        if (!put_pixels(out, caps, payloads, *c.pixels)) return false;
        b |= 1u << 3;
    }
    wb.word(c.pixels_width, 1u << 4);
    wb.word(c.pixels_height, 1u << 5);
    // Reached only on success; after an early return the placeholders are still zero.
    patch_u32(out, masks_at, a);
    patch_u32(out, masks_at + 4, b);
    return true;
}

}  // namespace

bool encode_canvas_commands(std::string& out, const remote::RemoteCaps& caps,
                            std::span<const CanvasDrawRecord> commands) {
    put_u8(out, kCanvasBlockKind);
    put_u8(out, kCanvasBlockVersion);
    if (commands.size() > caps.max_canvas_commands) return false;
    // A block that message 71 cannot carry is not written out: its paths
    // alone tell before anything is written (a run may hold 64 MB of them),
    // and each command written is looked at.
    const uint64_t room =
        caps.max_message_bytes - std::min<uint64_t>(caps.max_message_bytes, kCanvasMessageHead);
    // The min above makes room 0, not a wrapped huge number, when the cap is under the head size.
    // The sum is a lower bound: 3 verbs and 6 coords count 27 bytes but take 35 with their two
    // lengths. Widening to 64 bits comes before the multiplication.
    uint64_t path_bytes = 0;
    for (const CanvasDrawRecord& c : commands)
        path_bytes += c.verbs.size() + 4 * uint64_t(c.coords.size());
    if (path_bytes > room) return false;
    // Steps back over the kind and version bytes, so they count against room while anything
    // already in out does not.
    const size_t start = out.size() - 2;
    put_u32(out, static_cast<uint32_t>(commands.size()));
    Payloads payloads;
    for (const CanvasDrawRecord& c : commands) {
        if (!put_command(out, caps, payloads, c)) return false;
        // Checking after each command limits the overshoot to a single command.
        if (out.size() - start > room) return false;
    }
    return true;
}

void send_canvas_commands(remote::RemoteChannel& channel, uint32_t a, uint32_t b, uint32_t c,
                          std::span<const CanvasDrawRecord> commands) {
    remote::RemoteCaps caps;
    {
        // The guard lives just long enough to copy the caps, and ends before the encoding and the
        // later calls on the channel.
        remote::RemoteChannel::Guard guard(channel);
        if (guard.failed()) return;
        caps = guard.caps();
    }
    // A local buffer means a half-written block is dropped on failure.
    std::string block;
    if (!encode_canvas_commands(block, caps, commands)) {
        channel.fail_with(remote::kMessagePastCaps);
        return;
    }
    channel.send_records(a, b, c, block);
}

}  // namespace wire

/*
 * Turns a list of layers into message 74 and back. Both directions handle the fields in the same
 * order, so a change to one must be made in the other and in the entry size constants. The encoder
 * appends to the caller's buffer and cuts it back on failure. The decoder lets its Reader record a
 * short read and tests that state before it relies on a count or the content flag. A layer's
 * drawing is passed to the display record codec, which reports how many bytes it used.
 */
#include "widget/remote/layers.h"

#include <bit>
#include <cstring>

#include "widget/remote/frames.h"
#include "widget/wire/put_bytes.h"
#include "widget/wire/records.h"

namespace remote {
namespace {

using wire::put_f32;
using wire::put_f64;
using wire::put_u32;
using wire::put_u64;
using wire::put_u8;

// The fixed part of one entry: ids and serials, the segment, the flags and
// scale, the three rectangles with the radii, and the sample count.
constexpr size_t kEntryFixedBytes = 8 * 4 + 8 * 2 + 2 + 4 + 16 * 2 + 32 + 4;
// Eight floats of 4 bytes, the number the encoder writes for a sample.
constexpr size_t kSampleBytes = 32;

void put_floats(Bytes& out, const float* v, size_t n) {
    for (size_t i = 0; i < n; ++i) put_f32(out, v[i]);
}

// Little-endian reads that fail once past the end.
struct Reader {
    // Once a read fails, ok stays false and later reads return zero without moving, so a run of
    // fields can be read first and checked once.
    std::string_view bytes;
    size_t at = 0;
    bool ok = true;
    template <typename T>
    T get() {
        T v{};
        if (!ok || bytes.size() - at < sizeof(T)) {
            ok = false;
            return v;
        }
        // Copied with memcpy because a field can start at any offset, aligned or not.
        std::memcpy(&v, bytes.data() + at, sizeof(T));
        at += sizeof(T);
        return v;
    }
    void floats(float* v, size_t n) {
        for (size_t i = 0; i < n; ++i) v[i] = get<float>();
    }
};

}  // namespace

bool encode_layers_message(const LayersMessage& message, const RemoteCaps& caps, Bytes& out) {
    const size_t start = out.size();
    auto cut = [&] {
        out.resize(start);
        return false;
    };
    if (message.entries.size() > caps.max_display_records) return cut();
    put_u8(out, kLayersKind);
    put_u8(out, 1);
    put_u64(out, message.version);
    put_u32(out, static_cast<uint32_t>(message.entries.size()));
    for (const LayerMessageEntry& e : message.entries) {
        if (e.samples.size() > caps.max_display_records) return cut();
        put_u64(out, static_cast<uint64_t>(e.node));
        put_u64(out, e.content_serial);
        put_u64(out, e.content_hash);
        put_u64(out, static_cast<uint64_t>(e.parent));
        put_f64(out, e.segment_start);
        put_f64(out, e.segment_length);
        put_u8(out, e.periodic);
        put_u8(out, e.has_clip);
        put_f32(out, e.raster_scale);
        put_floats(out, e.rect.data(), 4);
        put_floats(out, e.clip_rect.data(), 4);
        put_floats(out, e.clip_radii.data(), 8);
        put_u32(out, static_cast<uint32_t>(e.samples.size()));
        for (const LayerTrackSample& s : e.samples) {
            // The decoder fills LayerTrackSample by position, so this order must match the
            // declaration order of its members.
            const float v[8] = {s.a, s.b, s.c, s.d, s.e, s.f, s.t, s.opacity};
            put_floats(out, v, 8);
        }
        put_u8(out, e.has_content ? 1 : 0);
        if (e.has_content && !wire::encode_display_records(out, caps, e.content)) return cut();
        // Tested after each entry, so a message past the cap stops growing at the entry that
        // crosses it.
        if (out.size() - start > caps.max_message_bytes) return cut();
    }
    return true;
}

std::expected<LayersMessage, std::string_view> decode_layers_message(std::string_view bytes,
                                                                     const RemoteCaps& caps) {
    if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != kLayersKind || bytes[1] != 1)
        return std::unexpected(kNotALayersMessage);
    if (bytes.size() > caps.max_message_bytes) return std::unexpected(kNotALayersMessage);
    Reader r{bytes, 2};
    LayersMessage m;
    m.version = r.get<uint64_t>();
    const uint32_t count = r.get<uint32_t>();
    if (!r.ok) return std::unexpected(kLayersTruncated);
    // An entry takes at least 122 bytes, so 1220 remaining bytes allow a count of 10 at most. This
    // bounds the reserve below by the message's real size, whatever count it announces.
    if (count > caps.max_display_records || count > (bytes.size() - r.at) / kEntryFixedBytes)
        return std::unexpected(kLayersTruncated);
    m.entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        LayerMessageEntry e;
        e.node = static_cast<int64_t>(r.get<uint64_t>());
        e.content_serial = r.get<uint64_t>();
        e.content_hash = r.get<uint64_t>();
        e.parent = static_cast<int64_t>(r.get<uint64_t>());
        e.segment_start = r.get<double>();
        e.segment_length = r.get<double>();
        e.periodic = r.get<uint8_t>();
        e.has_clip = r.get<uint8_t>();
        e.raster_scale = r.get<float>();
        r.floats(e.rect.data(), 4);
        r.floats(e.clip_rect.data(), 4);
        r.floats(e.clip_radii.data(), 8);
        const uint32_t samples = r.get<uint32_t>();
        // The sample count is held against the bytes left before the resize, for the same reason.
        if (!r.ok || samples > (bytes.size() - r.at) / kSampleBytes)
            return std::unexpected(kLayersTruncated);
        e.samples.resize(samples);
        for (LayerTrackSample& s : e.samples) {
            float v[8];
            r.floats(v, 8);
            s = LayerTrackSample{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
        }
        const uint8_t content = r.get<uint8_t>();
        if (!r.ok || content > 1) return std::unexpected(kLayersTruncated);
        if (content == 1) {
            // The block has no length prefix: the codec receives the rest of the message, and
            // consumed tells where the next entry starts. Its error is passed on unchanged.
            auto block = wire::decode_display_records(bytes.substr(r.at), caps);
            if (!block) return std::unexpected(block.error());
            e.has_content = true;
            e.content = std::move(block->records);
            r.at += block->consumed;
        }
        m.entries.push_back(std::move(e));
    }
    if (r.at != bytes.size()) return std::unexpected(kTrailingBytes);
    return m;
}

}  // namespace remote

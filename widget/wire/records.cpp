/*
 * Turns display records into one block of bytes and back. On the way out, each record appends its
 * kind, a placeholder mask and the fields that differ from their defaults, and the mask is patched
 * in once they are known. On the way in, a bounds-checked cursor walks the same fields in the same
 * order, so the sequence of field statements is itself the format. put_record and
 * decode_display_records must therefore change together, as must put_shape with read_shape and
 * put_filters with read_filters. Shapes and filter chains go through tables that live for one
 * block and grow in step on both sides.
 */
#include "widget/wire/records.h"

#include <bit>
#include <cstring>
#include <unordered_map>
#include "widget/wire/put_bytes.h"

namespace wire {

using document::DisplayRecord;
using document::FilterChain;
using document::GradientStop;
using document::PathShape;
using document::Rgba;

namespace {

// Goes out byte by byte as r, g, b, a, so the order does not depend on the machine's byte order.
void put_color(std::string& out, Rgba c) {
    const char bytes[4] = {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b),
                           static_cast<char>(c.a)};
    out.append(bytes, 4);
}

// Tests the bits because `v != 0` would treat -0.0 as unset and the reader would then restore
// +0.0. The bits of -0.0 are 0x80000000, so it counts as set here.
bool set(float v) {
    return std::bit_cast<uint32_t>(v) != 0;
}
// The same bit test for fields whose default is not zero. A value left out must be exactly the one
// the reader's fresh record starts with, so the defaults passed here have to match those of the
// document types.
bool differs(float v, float default_value) {
    return std::bit_cast<uint32_t>(v) != std::bit_cast<uint32_t>(default_value);
}
bool any_set(std::span<const float> values) {
    for (const float v : values) {
        if (set(v)) return true;
    }
    return false;
}
// Leaving a colour out loses nothing only while records and shapes start their colours at Rgba{}.
bool default_color(Rgba c) {
    return c == Rgba{};
}

// Views the four members as one run of floats starting at x, so the declaration order of Rect's
// members is also their order on the wire.
std::span<const float> floats(const vireolay::Rect& r) {
    return {&r.x, 4};
}
std::span<const float> floats(const vireolay::CornerRadii& r) {
    return {&r.top_left_x, 8};
}
// These stop the build if a member or padding is added, which would make the fixed lengths 4 and 8
// above wrong. They check the size only, not the order of the members.
static_assert(sizeof(vireolay::Rect) == 4 * sizeof(float));
static_assert(sizeof(vireolay::CornerRadii) == 8 * sizeof(float));

void put_floats(std::string& out, std::span<const float> values) {
    // The wire holds floats low byte first. On a little-endian machine the memory already has that
    // form and is appended in one piece; elsewhere each value is converted on its own.
    if constexpr (std::endian::native == std::endian::little) {
        out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
    } else {
        for (const float v : values) put_f32(out, v);
    }
}

// A u32 count and the values, when there are at most `limit`.
bool put_float_list(std::string& out, std::span<const float> values, uint32_t limit) {
    // Checked before anything is written, which also guarantees that the size fits the u32 count
    // below.
    if (values.size() > limit) return false;
    put_u32(out, static_cast<uint32_t>(values.size()));
    put_floats(out, values);
    return true;
}

// Payloads already written in the current block, keyed by address. The pointers own nothing; the
// records being encoded keep the payloads alive. Shapes and filter chains are numbered separately,
// so both can have an index 1.
struct Indexes {
    std::unordered_map<const PathShape*, uint32_t> shapes;
    std::unordered_map<const FilterChain*, uint32_t> filters;
};

// Writes the mask, then the present fields in ascending bit order, the order read_shape expects.
// On false, a partial shape with a zero mask stays in `out`, and the failure passes up through
// put_record to the caller of the block.
bool put_shape(std::string& out, const remote::RemoteCaps& caps, const PathShape& s) {
    using namespace shape_bit;
    // Kept as an offset, not a pointer, because the appends that follow may move the string's
    // storage.
    const size_t mask_at = out.size();
    put_u32(out, 0);
    uint32_t mask = 0;
    if (!s.verbs.empty()) {
        // Verbs take one byte each and are limited by the byte cap, while points and dashes are
        // limited by the value cap.
        if (s.verbs.size() > caps.max_record_bytes) return false;
        put_u32(out, static_cast<uint32_t>(s.verbs.size()));
        out.append(reinterpret_cast<const char*>(s.verbs.data()), s.verbs.size());
        mask |= kVerbs;
    }
    if (!s.points.empty()) {
        if (!put_float_list(out, s.points, caps.max_record_values)) return false;
        mask |= kPoints;
    }
    // Both flags live in the mask alone and add no bytes. Any nonzero value reads back as 1.
    if (s.fill != 0) mask |= kFill;
    if (s.fill_rule != 0) mask |= kFillRule;
    if (!default_color(s.fill_color)) {
        put_color(out, s.fill_color);
        mask |= kFillColor;
    }
    if (s.fill_paint != 0) {
        put_u32(out, s.fill_paint);
        mask |= kFillPaint;
    }
    // Each value has its own bit, starting at bit 6, and is written only when set: a nonzero
    // fill_geometry[2] sets bit 8 and adds 4 bytes. Bits 6 to 12 are free for this, so an eighth
    // value would run into kFillStops at bit 13.
    for (size_t i = 0; i < s.fill_geometry.size(); ++i) {
        if (set(s.fill_geometry[i])) {
            put_f32(out, s.fill_geometry[i]);
            mask |= kFillGeometry0 << i;
        }
    }
    if (!s.fill_stops.empty()) {
        if (!encode_pair_list(out, s.fill_stops, caps.max_record_pairs)) return false;
        mask |= kFillStops;
    }
    if (s.stroke != 0) mask |= kStroke;
    if (!default_color(s.stroke_color)) {
        put_color(out, s.stroke_color);
        mask |= kStrokeColor;
    }
    // The default is 1, so a width of 0 is a real value and is sent.
    if (differs(s.stroke_width, 1)) {
        put_f32(out, s.stroke_width);
        mask |= kStrokeWidth;
    }
    if (s.line_cap != 0) {
        put_u32(out, s.line_cap);
        mask |= kLineCap;
    }
    if (s.line_join != 0) {
        put_u32(out, s.line_join);
        mask |= kLineJoin;
    }
    if (differs(s.miter_limit, 4)) {
        put_f32(out, s.miter_limit);
        mask |= kMiterLimit;
    }
    if (!s.dash.empty()) {
        if (!put_float_list(out, s.dash, caps.max_record_values)) return false;
        mask |= kDash;
    }
    if (set(s.dash_offset)) {
        put_f32(out, s.dash_offset);
        mask |= kDashOffset;
    }
    if (s.stroke_paint != 0) {
        put_u32(out, s.stroke_paint);
        mask |= kStrokePaint;
    }
    // Unlike the fill geometry, this is all or nothing: a single set value sends the whole array
    // under one bit.
    if (any_set(s.stroke_geometry)) {
        put_floats(out, s.stroke_geometry);
        mask |= kStrokeGeometry;
    }
    if (!s.stroke_stops.empty()) {
        if (!encode_pair_list(out, s.stroke_stops, caps.max_record_pairs)) return false;
        mask |= kStrokeStops;
    }
    // Only now is the mask complete, so it replaces the zero written at the start.
    patch_u32(out, mask_at, mask);
    return true;
}

// Steps have no mask; each is written in full as 1 + 3 * 4 + 4 = 17 bytes, which must stay equal
// to kFilterStepBytes. A step's alpha is not written, since read_filters takes it from the colour.
bool put_filters(std::string& out, const remote::RemoteCaps& caps, const FilterChain& chain) {
    if (chain.size() > caps.max_filter_steps) return false;
    put_u32(out, static_cast<uint32_t>(chain.size()));
    for (const document::FilterStep& step : chain) {
        put_u8(out, step.function);
        put_f32(out, step.amount);
        put_f32(out, step.dx);
        put_f32(out, step.dy);
        put_color(out, step.color);
    }
    return true;
}

// Appends one record: kind, mask, then the present fields in the order decode_display_records
// reads them. That order is ascending by mask bit. A record with nothing but defaults takes 5
// bytes.
bool put_record(std::string& out, const remote::RemoteCaps& caps, Indexes& indexes,
                const DisplayRecord& r) {
    using namespace record_bit;
    put_u8(out, static_cast<uint8_t>(r.kind));
    const size_t mask_at = out.size();
    put_u32(out, 0);
    uint32_t mask = 0;
    // Rect, radii and clip each go whole or not at all. A rect with only its width set still
    // writes 16 bytes, zeros included.
    if (any_set(floats(r.rect))) {
        put_floats(out, floats(r.rect));
        mask |= kRect;
    }
    if (any_set(floats(r.radii))) {
        put_floats(out, floats(r.radii));
        mask |= kRadii;
    }
    if (any_set(floats(r.clip))) {
        put_floats(out, floats(r.clip));
        mask |= kClip;
    }
    if (r.clipped != 0) mask |= kClipped;
    if (!default_color(r.color)) {
        put_color(out, r.color);
        mask |= kColor;
    }
    // A record's line width is left out at 0, whereas a shape's stroke width is left out at 1.
    if (set(r.line_width)) {
        put_f32(out, r.line_width);
        mask |= kLineWidth;
    }
    if (r.font != 0) {
        put_u32(out, r.font);
        mask |= kFont;
    }
    if (!r.text.empty()) {
        // Has to come before the cast below, so that the length written is the true one.
        if (r.text.size() > caps.max_record_text_bytes) return false;
        put_u32(out, static_cast<uint32_t>(r.text.size()));
        out += r.text;
        mask |= kText;
    }
    if (set(r.value0)) {
        put_f32(out, r.value0);
        mask |= kValue0;
    }
    if (set(r.value1)) {
        put_f32(out, r.value1);
        mask |= kValue1;
    }
    if (r.image_id != 0) {
        put_u32(out, r.image_id);
        mask |= kImageId;
    }
    if (r.canvas_id != 0) {
        put_u32(out, r.canvas_id);
        mask |= kCanvasId;
    }
    // One bit per value from bit 12 up, so geometry[3] sets bit 15. There is room for four values
    // before kStops at bit 16.
    for (size_t i = 0; i < r.geometry.size(); ++i) {
        if (set(r.geometry[i])) {
            put_f32(out, r.geometry[i]);
            mask |= kGeometry0 << i;
        }
    }
    if (!r.stops.empty()) {
        if (!encode_pair_list(out, r.stops, caps.max_record_pairs)) return false;
        mask |= kStops;
    }
    if (r.shape != nullptr) {
        // Zero means this is the first use in the block, and the payload follows at once.
        // Otherwise the number alone stands for it: shapes A, B, A go out as 0 with A, 0 with B,
        // then 1. The lookup is by address, so two equal shapes in separate objects are written
        // twice.
        const uint32_t index = payload_reference(indexes.shapes, r.shape.get());
        put_u32(out, index);
        if (index == 0 && !put_shape(out, caps, *r.shape)) return false;
        mask |= kShape;
    }
    if (r.filters != nullptr) {
        // Works like the shapes but with its own table, so the first chain is number 1 however
        // many shapes came before.
        const uint32_t index = payload_reference(indexes.filters, r.filters.get());
        put_u32(out, index);
        if (index == 0 && !put_filters(out, caps, *r.filters)) return false;
        mask |= kFilters;
    }
    // Fully opaque is the default and costs nothing; an opacity of 0 differs from 1 and is sent.
    if (differs(r.opacity, 1)) {
        put_f32(out, r.opacity);
        mask |= kOpacity;
    }
    // Compared entry by entry by bits, so even a -0.0 where the identity has 0 makes it count as
    // changed. One changed entry sends all six, 24 bytes.
    bool identity = true;
    for (size_t i = 0; i < 6; ++i)
        identity = identity && !differs(r.transform[i], document::kIdentity[i]);
    if (!identity) {
        put_floats(out, r.transform);
        mask |= kTransform;
    }
    if (r.hidden != 0) mask |= kHidden;
    if (r.inset != 0) mask |= kInset;
    // Split into two u32 values, low half first: a tag of 0x100000002 is written as 2 and then 1.
    if (r.tag != 0) {
        put_u32(out, static_cast<uint32_t>(r.tag));
        put_u32(out, static_cast<uint32_t>(r.tag >> 32));
        mask |= kTag;
    }
    patch_u32(out, mask_at, mask);
    return true;
}

}  // namespace

void encode_rect(std::string& out, float x, float y, float width, float height) {
    put_f32(out, x);
    put_f32(out, y);
    put_f32(out, width);
    put_f32(out, height);
}

bool encode_pair_list(std::string& out, std::span<const GradientStop> pairs, uint32_t limit) {
    // Refused before the count goes out, so a failed call adds no bytes of its own.
    if (pairs.size() > limit) return false;
    put_u32(out, static_cast<uint32_t>(pairs.size()));
    for (const GradientStop& s : pairs) {
        put_f32(out, s.offset);
        // With the 4-byte offset this makes 8 bytes a stop, the item size read_pairs passes to
        // read_count.
        put_color(out, Rgba{s.r, s.g, s.b, s.a});
    }
    return true;
}

bool encode_display_records(std::string& out, const remote::RemoteCaps& caps,
                            std::span<const DisplayRecord> records, std::vector<uint32_t>* offsets,
                            uint32_t budget) {
    // `out` may already hold other bytes, such as a message head, so offsets are measured from
    // here and not from the string's start.
    const size_t start = out.size();
    put_u8(out, kRecordBlockKind);
    put_u8(out, kRecordBlockVersion);
    if (records.size() > caps.max_display_records) return false;
    put_u32(out, static_cast<uint32_t>(records.size()));
    // Most records take a few dozen bytes; growing once up front saves
    // the repeated doublings of a large frame.
    out.reserve(out.size() + records.size() * 32);
    if (offsets != nullptr) {
        offsets->clear();
        offsets->reserve(records.size() + 1);
    }
    // Notes where the next record begins. Positions only grow, so once one is past the budget
    // every later call clears the list as well and it ends empty. Three default records give 6,
    // 11, 16 and a final 21; with a budget of 20 the first three are noted and the last call drops
    // them all.
    auto note_offset = [&] {
        if (offsets == nullptr) return;
        const size_t pos = out.size() - start;
        if (pos <= budget) {
            offsets->push_back(static_cast<uint32_t>(pos));
        } else {
            offsets->clear();
        }
    };
    // Made anew for each call, so a block never refers to a payload from an earlier one and can be
    // decoded alone.
    Indexes indexes;
    for (const DisplayRecord& record : records) {
        note_offset();
        if (!put_record(out, caps, indexes, record)) return false;
    }
    // One call after the last record adds the block's length, so record i spans offsets[i] to
    // offsets[i + 1], the last record included.
    note_offset();
    return true;
}

// --- Reading ---------------------------------------------------------------

namespace {

// A cursor over bytes it does not own. Every read checks what is left before it touches the data,
// which keeps at_ within the view and left() from wrapping below zero. A read that fails returns
// false, and the decoding functions then give up.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    size_t position() const { return at_; }
    size_t left() const { return bytes_.size() - at_; }
    bool u8(uint8_t& v) {
        if (left() < 1) return false;
        v = static_cast<uint8_t>(bytes_[at_++]);
        return true;
    }
    bool u32(uint32_t& v) {
        if (left() < 4) return false;
        v = 0;
        // The low byte comes first. The cast to uint8_t keeps a byte of 0x80 or more from being
        // sign-extended into the higher bits.
        for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(bytes_[at_ + i])} << (8 * i);
        at_ += 4;
        return true;
    }
    bool f32(float& v) {
        uint32_t bits = 0;
        if (!u32(bits)) return false;
        v = std::bit_cast<float>(bits);
        return true;
    }
    // Fills the whole span; its size is fixed by the caller and is not read from the input.
    bool floats(std::span<float> values) {
        if constexpr (std::endian::native == std::endian::little) {
            const size_t n = values.size() * sizeof(float);
            if (left() < n) return false;
            // An empty list has no storage to copy into.
            if (n != 0) std::memcpy(values.data(), bytes_.data() + at_, n);
            at_ += n;
            return true;
        } else {
            for (float& v : values) {
                if (!f32(v)) return false;
            }
            return true;
        }
    }
    bool color(Rgba& c) {
        if (left() < 4) return false;
        c = Rgba{static_cast<uint8_t>(bytes_[at_]), static_cast<uint8_t>(bytes_[at_ + 1]),
                 static_cast<uint8_t>(bytes_[at_ + 2]), static_cast<uint8_t>(bytes_[at_ + 3])};
        at_ += 4;
        return true;
    }
    // Hands out a view into the input, not a copy, so it is valid only as long as the input is.
    bool bytes(size_t n, std::string_view& out) {
        if (left() < n) return false;
        out = bytes_.substr(at_, n);
        at_ += n;
        return true;
    }

  private:
    std::string_view bytes_;
    size_t at_ = 0;
};

using Failure = std::unexpected<std::string_view>;

// A u32 count within `limit` whose items of `item_bytes` each are all there.
std::expected<uint32_t, std::string_view> read_count(Reader& in, uint32_t limit,
                                                     size_t item_bytes) {
    // Callers size their storage by the result, so a count is accepted only if the input holds
    // that many items; a few bytes cannot ask for a huge allocation. item_bytes must not be zero.
    uint32_t n = 0;
    if (!in.u32(n)) return Failure(kTruncated);
    if (n > limit) return Failure(kPastCaps);
    // Divides instead of multiplying so that a large count cannot overflow. With 20 bytes left and
    // 8-byte items, 20 / 8 is 2, so a count of 3 is refused.
    if (in.left() / item_bytes < n) return Failure(kTruncated);
    return n;
}

std::expected<void, std::string_view> read_floats(Reader& in, uint32_t limit,
                                                  std::vector<float>& out) {
    const auto n = read_count(in, limit, 4);
    if (!n) return Failure(n.error());
    out.resize(*n);
    // The result needs no check, as read_count has already made sure that all 4 * n bytes are
    // there.
    in.floats(out);
    return {};
}

std::expected<void, std::string_view> read_pairs(Reader& in, uint32_t limit,
                                                 std::vector<GradientStop>& out) {
    const auto n = read_count(in, limit, 8);
    if (!n) return Failure(n.error());
    out.resize(*n);
    // Each turn takes exactly the 8 bytes that read_count allowed for, so the reads cannot run
    // short.
    for (GradientStop& s : out) {
        Rgba c;
        in.f32(s.offset);
        in.color(c);
        s.r = c.r, s.g = c.g, s.b = c.b, s.a = c.a;
    }
    return {};
}

// Mirrors put_shape field by field. Fields whose bit is clear take no bytes and keep the value a
// new PathShape has.
std::expected<PathShape, std::string_view> read_shape(Reader& in, const remote::RemoteCaps& caps) {
    using namespace shape_bit;
    uint32_t mask = 0;
    if (!in.u32(mask)) return Failure(kTruncated);
    // An unknown bit must be refused, not skipped: its field has no length on the wire, so the
    // place of everything after it would be lost.
    if ((mask & ~kAll) != 0) return Failure(kUnknownBits);
    PathShape s;
    auto fail = [](std::string_view why) { return Failure(why); };
    if (mask & kVerbs) {
        const auto n = read_count(in, caps.max_record_bytes, 1);
        if (!n) return fail(n.error());
        std::string_view raw;
        in.bytes(*n, raw);
        s.verbs.assign(raw.begin(), raw.end());
    }
    if (mask & kPoints) {
        if (auto r = read_floats(in, caps.max_record_values, s.points); !r) return fail(r.error());
    }
    s.fill = (mask & kFill) ? 1 : 0;
    s.fill_rule = (mask & kFillRule) ? 1 : 0;
    // The bit is tested first, so an absent field moves nothing; only a present field that does
    // not fit is an error.
    if ((mask & kFillColor) && !in.color(s.fill_color)) return fail(kTruncated);
    if ((mask & kFillPaint) && !in.u32(s.fill_paint)) return fail(kTruncated);
    for (size_t i = 0; i < s.fill_geometry.size(); ++i) {
        if ((mask & (kFillGeometry0 << i)) && !in.f32(s.fill_geometry[i])) return fail(kTruncated);
    }
    if (mask & kFillStops) {
        if (auto r = read_pairs(in, caps.max_record_pairs, s.fill_stops); !r)
            return fail(r.error());
    }
    s.stroke = (mask & kStroke) ? 1 : 0;
    if ((mask & kStrokeColor) && !in.color(s.stroke_color)) return fail(kTruncated);
    if ((mask & kStrokeWidth) && !in.f32(s.stroke_width)) return fail(kTruncated);
    if ((mask & kLineCap) && !in.u32(s.line_cap)) return fail(kTruncated);
    if ((mask & kLineJoin) && !in.u32(s.line_join)) return fail(kTruncated);
    if ((mask & kMiterLimit) && !in.f32(s.miter_limit)) return fail(kTruncated);
    if (mask & kDash) {
        if (auto r = read_floats(in, caps.max_record_values, s.dash); !r) return fail(r.error());
    }
    if ((mask & kDashOffset) && !in.f32(s.dash_offset)) return fail(kTruncated);
    if ((mask & kStrokePaint) && !in.u32(s.stroke_paint)) return fail(kTruncated);
    if ((mask & kStrokeGeometry) && !in.floats(s.stroke_geometry)) return fail(kTruncated);
    if (mask & kStrokeStops) {
        if (auto r = read_pairs(in, caps.max_record_pairs, s.stroke_stops); !r)
            return fail(r.error());
    }
    return s;
}

std::expected<FilterChain, std::string_view> read_filters(Reader& in,
                                                          const remote::RemoteCaps& caps) {
    // Steps have a fixed size, so this one check covers all the unchecked reads in the loop.
    const auto n = read_count(in, caps.max_filter_steps, kFilterStepBytes);
    if (!n) return Failure(n.error());
    FilterChain chain(*n);
    for (document::FilterStep& step : chain) {
        in.u8(step.function);
        in.f32(step.amount);
        in.f32(step.dx);
        in.f32(step.dy);
        in.color(step.color);
        // Alpha does not travel by itself; it is restored from the colour's last byte.
        step.alpha = step.color.a;
    }
    return chain;
}

// Reads one shape or filter chain, by number or in place. `read` is called only for index 0 and
// must consume exactly the payload. `written` holds this block's payloads of the same type in
// order of first use, matching the writer's numbering.
template <typename T, typename Read>
std::expected<std::shared_ptr<const T>, std::string_view> read_reference(
    Reader& in, std::vector<std::shared_ptr<const T>>& written, Read read) {
    uint32_t index = 0;
    if (!in.u32(index)) return Failure(kTruncated);
    if (index != 0) {
        // Only payloads already read can be named: with two in the list, 1 and 2 are valid and 3
        // is refused.
        if (index > written.size()) return Failure(kBadReference);
        // Returns the same handle, so records that shared a payload share it again, and encoding
        // them anew writes it once.
        return written[index - 1];
    }
    auto payload = read();
    if (!payload) return Failure(payload.error());
    // Added only after the payload has been read whole, while the writer numbers it before
    // writing. Both give the same numbers because a payload contains no references of its own.
    written.push_back(std::make_shared<const T>(std::move(*payload)));
    return written.back();
}

}  // namespace

std::expected<DecodedBlock, std::string_view> decode_display_records(
    std::string_view bytes, const remote::RemoteCaps& caps) {
    using namespace record_bit;
    Reader in(bytes);
    uint8_t kind = 0, version = 0;
    if (!in.u8(kind) || !in.u8(version)) return Failure(kTruncated);
    if (kind != kRecordBlockKind || version != kRecordBlockVersion)
        return Failure(kNotARecordBlock);
    // Every record takes at least its kind and mask.
    const auto count = read_count(in, caps.max_display_records, 5);
    if (!count) return Failure(count.error());
    DecodedBlock block;
    // The count has passed both the cap and the 5-byte minimum per record, so this reservation is
    // bounded by the input's size.
    block.records.reserve(*count);
    std::vector<document::ShapeHandle> shapes;
    std::vector<document::FilterChainHandle> filters;
    for (uint32_t n = 0; n < *count; ++n) {
        uint8_t k = 0;
        uint32_t mask = 0;
        if (!in.u8(k) || !in.u32(mask)) return Failure(kTruncated);
        // Must come before the cast, so that no value outside the enumeration gets into a record.
        if (k >= document::kRecordKindCount) return Failure(kUnknownKind);
        if ((mask & ~kAll) != 0) return Failure(kUnknownBits);
        DisplayRecord& r = block.records.emplace_back(static_cast<document::DisplayRecordKind>(k));
        // Gathers the fixed-size reads. After the first failure the && skips the rest, and the
        // result is checked before each part that reports its own error.
        bool ok = true;
        if (mask & kRect) ok = ok && in.floats({&r.rect.x, 4});
        if (mask & kRadii) ok = ok && in.floats({&r.radii.top_left_x, 8});
        if (mask & kClip) ok = ok && in.floats({&r.clip.x, 4});
        r.clipped = (mask & kClipped) ? 1 : 0;
        if (mask & kColor) ok = ok && in.color(r.color);
        if (mask & kLineWidth) ok = ok && in.f32(r.line_width);
        if (mask & kFont) ok = ok && in.u32(r.font);
        // Needed before the text. If 20 bytes were left for the 32 of the radii, the cursor would
        // not have moved, and the text length would be taken from radii bytes.
        if (!ok) return Failure(kTruncated);
        if (mask & kText) {
            const auto length = read_count(in, caps.max_record_text_bytes, 1);
            if (!length) return Failure(length.error());
            std::string_view text;
            in.bytes(*length, text);
            r.text = text;
        }
        if (mask & kValue0) ok = ok && in.f32(r.value0);
        if (mask & kValue1) ok = ok && in.f32(r.value1);
        if (mask & kImageId) ok = ok && in.u32(r.image_id);
        if (mask & kCanvasId) ok = ok && in.u32(r.canvas_id);
        for (size_t i = 0; i < r.geometry.size(); ++i) {
            if (mask & (kGeometry0 << i)) ok = ok && in.f32(r.geometry[i]);
        }
        if (!ok) return Failure(kTruncated);
        if (mask & kStops) {
            if (auto s = read_pairs(in, caps.max_record_pairs, r.stops); !s)
                return Failure(s.error());
        }
        if (mask & kShape) {
            auto shape = read_reference(in, shapes, [&] { return read_shape(in, caps); });
            if (!shape) return Failure(shape.error());
            r.shape = *shape;
        }
        if (mask & kFilters) {
            auto chain = read_reference(in, filters, [&] { return read_filters(in, caps); });
            if (!chain) return Failure(chain.error());
            r.filters = *chain;
        }
        if (mask & kOpacity) ok = ok && in.f32(r.opacity);
        if (mask & kTransform) ok = ok && in.floats(r.transform);
        r.hidden = (mask & kHidden) ? 1 : 0;
        r.inset = (mask & kInset) ? 1 : 0;
        if (mask & kTag) {
            uint32_t low = 0, high = 0;
            ok = ok && in.u32(low) && in.u32(high);
            // The high half is widened before the shift; shifting a 32-bit value by 32 would be
            // undefined.
            r.tag = uint64_t{high} << 32 | low;
        }
        if (!ok) return Failure(kTruncated);
    }
    // Bytes after the last record are not an error; this tells the caller where the block ended.
    block.consumed = in.position();
    return block;
}

}  // namespace wire

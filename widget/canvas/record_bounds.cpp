/*
 * Reduces a drawing record to a running 64-bit hash of its content and a rectangle that covers its
 * ink, and maps such rectangles through a matrix. hash_into threads one state through small feed
 * helpers, so the order of the calls is itself part of the hash. ink_bounds works in the record's
 * own coordinates and leaves its transform and clip out; transform_bounds is the step that moves a
 * box elsewhere. hashing_of points at the caller's records without copying them, so they must
 * outlive the view it returns.
 */
#include "widget/canvas/record_bounds.h"

#include <algorithm>
#include <cmath>

namespace canvas {

using document::DisplayRecord;
using document::DisplayRecordKind;

namespace {

// Nested feeds run from the inside out: x goes in first and the height last. The nested calls
// below read the same way.
uint64_t feed_rect(uint64_t s, const RecordRect& r) {
    return feed_f32(feed_f32(feed_f32(feed_f32(s, r.x), r.y), r.width), r.height);
}

uint64_t feed_color(uint64_t s, const document::Rgba& c) {
    return feed_byte(feed_byte(feed_byte(feed_byte(s, c.r), c.g), c.b), c.a);
}

uint64_t feed_floats(uint64_t s, std::span<const float> values) {
    for (const float v : values) s = feed_f32(s, v);
    return s;
}

// Stop lists go in through hash_pair_list, which puts their count first; the plain float lists go
// in as values alone.
uint64_t feed_shape(uint64_t s, const document::PathShape& p) {
    for (const uint8_t v : p.verbs) s = feed_byte(s, v);
    s = feed_floats(s, p.points);
    s = feed_byte(feed_byte(s, p.fill), p.fill_rule);
    s = feed_u32(feed_color(s, p.fill_color), p.fill_paint);
    s = feed_floats(s, p.fill_geometry);
    s = hash_pair_list<document::GradientStop>(s, p.fill_stops);
    s = feed_byte(s, p.stroke);
    s = feed_f32(feed_color(s, p.stroke_color), p.stroke_width);
    s = feed_f32(feed_u32(feed_u32(s, p.line_cap), p.line_join), p.miter_limit);
    s = feed_floats(s, p.dash);
    s = feed_u32(feed_f32(s, p.dash_offset), p.stroke_paint);
    s = feed_floats(s, p.stroke_geometry);
    return hash_pair_list<document::GradientStop>(s, p.stroke_stops);
}

// Widens the box by g on all four sides: {10, 10, 20, 20} with g = 1 becomes {9, 9, 22, 22}.
RecordRect grow(const RecordRect& r, float g) {
    return {r.x - g, r.y - g, r.width + 2 * g, r.height + 2 * g};
}

}  // namespace

// A field added to the record, its shape or its filter steps must be fed as well, or a change in
// it leaves the hash as it was.
uint64_t hash_into(uint64_t s, const DisplayRecord& r) {
    s = feed_u32(s, static_cast<uint8_t>(r.kind));
    s = feed_u64(s, r.tag);
    s = feed_rect(s, r.rect);
    const document::CornerRadii& c = r.radii;
    for (const float v : {c.top_left_x, c.top_left_y, c.top_right_x, c.top_right_y,
                          c.bottom_right_x, c.bottom_right_y, c.bottom_left_x, c.bottom_left_y}) {
        s = feed_f32(s, v);
    }
    s = feed_rect(s, r.clip);
    s = feed_byte(s, r.clipped);
    s = feed_u32(feed_f32(feed_color(s, r.color), r.line_width), r.font);
    // The length goes in before the characters, so the hash fixes where the text ends and the
    // numbers after it begin.
    s = feed_u64(s, r.text.size());
    for (const char ch : r.text) s = feed_byte(s, static_cast<uint8_t>(ch));
    s = feed_u32(feed_u32(feed_f32(feed_f32(s, r.value0), r.value1), r.image_id), r.canvas_id);
    s = feed_floats(s, r.geometry);
    s = hash_pair_list<document::GradientStop>(s, r.stops);
    s = feed_floats(feed_f32(s, r.opacity), r.transform);
    s = feed_byte(feed_byte(s, r.hidden), r.inset);
    // A null chain and an empty one both feed nothing and so hash alike.
    if (r.filters) {
        for (const document::FilterStep& f : *r.filters) {
            s = feed_byte(s, f.function);
            s = feed_color(feed_f32(feed_f32(feed_f32(s, f.amount), f.dx), f.dy), f.color);
            s = feed_byte(s, f.alpha);
        }
    }
    if (r.shape) s = feed_shape(s, *r.shape);
    return s;
}

RecordRect ink_bounds(const DisplayRecord& r) {
    switch (r.kind) {
        case DisplayRecordKind::FillRect:
        case DisplayRecordKind::FillEllipse:
        case DisplayRecordKind::Image:
        case DisplayRecordKind::LinearGradient:
        case DisplayRecordKind::RadialGradient:
        case DisplayRecordKind::ConicGradient:
        case DisplayRecordKind::PushFilter:
        case DisplayRecordKind::BackdropFilter:
            return grow(r.rect, 1);
        case DisplayRecordKind::StrokeRoundRect:
        case DisplayRecordKind::StrokeEllipse:
            // A stroke is centred on the edge, so half its width lies outside: a width of 4 grows
            // the box by 3.
            return grow(r.rect, r.line_width * 0.5f + 1);
        case DisplayRecordKind::Text:
            // The margin follows the text's height: a height of 16 gives 5. Below 1 it stays at
            // 1.25, which is also what the formula gives at 1.
            return grow(r.rect, r.rect.height < 1 ? 1.25f : r.rect.height * 0.25f + 1);
        case DisplayRecordKind::Shape: {
            // Fewer than two floats hold no point, and p[0] and p[1] below need one.
            if (!r.shape || r.shape->points.size() < 2) return {};
            const std::vector<float>& p = r.shape->points;
            float min_x = p[0], max_x = p[0], min_y = p[1], max_y = p[1];
            // Points are x, y pairs; the bound i + 1 leaves out an unpaired last value.
            for (size_t i = 2; i + 1 < p.size(); i += 2) {
                min_x = std::min(min_x, p[i]);
                max_x = std::max(max_x, p[i]);
                min_y = std::min(min_y, p[i + 1]);
                max_y = std::max(max_y, p[i + 1]);
            }
            // Shapes carry no stroke scale of their own: the scale is 1.
            const float g = r.shape->stroke == 1 ? r.shape->stroke_width * 0.5f + 1 : 1;
            return grow({min_x, min_y, max_x - min_x, max_y - min_y}, g);
        }
        // One margin serves all four sides, so the larger offset counts and signs are dropped.
        // Offsets 4 and -6, blur 8 and spread 2 give 6 + 2 + 12 + 2 = 22. The record must carry
        // all four values.
        case DisplayRecordKind::BoxShadow: {
            // geometry: the offsets, the blur and the spread.
            const float m = std::max(std::fabs(r.geometry[0]), std::fabs(r.geometry[1])) +
                            std::fabs(r.geometry[3]) + 1.5f * r.geometry[2] + 2;
            return grow(r.rect, m);
        }
        // A new kind that draws has to be listed above, or it gets the empty box here.
        default:
            return {};
    }
}

record_hash::DisplayRecordHashing hashing_of(std::span<const DisplayRecord> records) {
    record_hash::DisplayRecordHashing h;
    h.context = records.data();
    h.count = records.size();
    h.content_hash = [](const void* context, size_t i, uint64_t state) {
        return hash_into(state, static_cast<const DisplayRecord*>(context)[i]);
    };
    // The image comes first when both ids are set; 0 means the record refers to neither.
    h.handle_of = [](const void* context, size_t i) {
        const DisplayRecord& r = static_cast<const DisplayRecord*>(context)[i];
        return r.image_id != 0 ? r.image_id : r.canvas_id;
    };
    return h;
}

RecordRect transform_bounds(const RecordRect& r, const RecordTransform& t) {
    // The early return also avoids rounding: the corners would give the width as (x + width) - x,
    // which for x = 16777216 and a width of 1 is 0 in float.
    if (t[0] == 1 && t[1] == 0 && t[2] == 0 && t[3] == 1 && t[4] == 0 && t[5] == 0) return r;
    float min_x = 1e30f, min_y = 1e30f, max_x = -1e30f, max_y = -1e30f;
    const float xs[2] = {r.x, r.x + r.width};
    const float ys[2] = {r.y, r.y + r.height};
    // All four corners are needed because a rotation can make any of them the extreme one. A
    // quarter turn {0, 1, -1, 0, 0, 0} takes {0, 0, 10, 4} to {-4, 0, 4, 10}.
    for (const float y : ys) {
        for (const float x : xs) {
            const float mx = t[0] * x + t[2] * y + t[4];
            const float my = t[1] * x + t[3] * y + t[5];
            if (mx < min_x) min_x = mx;
            if (mx > max_x) max_x = mx;
            if (my < min_y) min_y = my;
            if (my > max_y) max_y = my;
        }
    }
    return {min_x, min_y, max_x - min_x, max_y - min_y};
}

}  // namespace canvas

/*
 * Reduces a display list to what matters and finds the rectangles that differ from the previous
 * frame. Clip removal and item collection both walk the list once with a stack that mirrors its
 * push and pop records. Each drawing record becomes an item whose hash also covers the scopes
 * around it, so a changed transform or clip changes the items inside it. Damage finding then
 * compares hashes alone and takes rectangles from the items, which is why the previous frame's
 * items must be kept in `DamageState`.
 */
#include "widget/compositor/frame.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "widget/canvas/record_bounds.h"

namespace compositor {
namespace {

using Kind = document::DisplayRecordKind;
using document::Matrix;

// The matrix that maps a point first by m, then by t.
Matrix compose(const Matrix& t, const Matrix& m) {
    return {t[0] * m[0] + t[2] * m[1],        t[1] * m[0] + t[3] * m[1],
            t[0] * m[2] + t[2] * m[3],        t[1] * m[2] + t[3] * m[3],
            t[0] * m[4] + t[2] * m[5] + t[4], t[1] * m[4] + t[3] * m[5] + t[5]};
}

float largest_radius(const document::CornerRadii& r) {
    return std::max({r.top_left_x, r.top_left_y, r.top_right_x, r.top_right_y, r.bottom_right_x,
                     r.bottom_right_y, r.bottom_left_x, r.bottom_left_y});
}

bool contains(const Rect& outer, const Rect& b) {
    return b.x >= outer.x && b.y >= outer.y && b.x + b.width <= outer.x + outer.width &&
           b.y + b.height <= outer.y + outer.height;
}

// Strict comparisons: rectangles that merely share an edge do not overlap, while `contains`
// accepts shared edges.
bool overlaps(const Rect& d, const Rect& e) {
    return d.x + d.width > e.x && e.x + e.width > d.x && d.y + d.height > e.y &&
           e.y + e.height > d.y;
}

void push_damage(std::vector<Rect>& damage, const Rect& r) {
    if (r.width > 0 && r.height > 0) damage.push_back(r);
}

}  // namespace

// Each clip starts as a candidate with its inner rectangle mapped through the current transform.
// Every drawing record tests the candidates still open and disqualifies those it reaches out of.
// The verdict is read at the matching pop, so a clip that is never popped stays in the list.
void drop_redundant_clips(std::vector<DisplayRecord>& list) {
    struct TransformEntry {
        Matrix m;
        bool pushed_by_clip;
    };
    struct ClipEntry {
        size_t record;
        Rect inner;
        bool redundant;
    };
    std::vector<TransformEntry> transforms{{document::kIdentity, false}};
    std::vector<ClipEntry> clips;
    std::vector<uint8_t> removed(list.size(), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        const DisplayRecord& record = list[i];
        const TransformEntry top = transforms.back();
        const Matrix& t = top.m;
        switch (record.kind) {
            case Kind::PushClip: {
                // Without a shape and with a plain positive scale, the mapped inner rectangle is
                // exact. Under rotation or skew its bounds would be larger than the area really
                // let through, so such a clip is kept.
                if (!record.shape && t[1] == 0 && t[2] == 0 && t[0] > 0 && t[3] > 0) {
                    const float r = largest_radius(record.radii);
                    const Rect inner{record.rect.x + r, record.rect.y + r,
                                     record.rect.width - 2 * r, record.rect.height - 2 * r};
                    // A 100 x 100 clip at the origin with largest radius 10 gives the inner
                    // rectangle 10, 10, 80, 80. A radius of 50 leaves no inner area, and the clip
                    // is kept.
                    clips.push_back({i, canvas::transform_bounds(inner, t),
                                     inner.width > 0 && inner.height > 0});
                } else {
                    clips.push_back({i, Rect{}, false});
                }
                // A clip repeats the current matrix on the transform stack, so that both kinds of
                // scope share one nesting order and a pop of the wrong kind is ignored.
                transforms.push_back({t, true});
                break;
            }
            case Kind::PopClip:
                if (transforms.size() > 1 && top.pushed_by_clip) {
                    transforms.pop_back();
                    if (!clips.empty()) {
                        const ClipEntry entry = clips.back();
                        clips.pop_back();
                        if (entry.redundant) removed[entry.record] = removed[i] = 1;
                    }
                }
                break;
            case Kind::PushTransform:
                transforms.push_back({compose(t, record.transform), false});
                break;
            case Kind::PopTransform:
                if (transforms.size() > 1 && !top.pushed_by_clip) transforms.pop_back();
                break;
            default: {
                if (clips.empty()) break;
                const Rect b = canvas::transform_bounds(canvas::ink_bounds(record), t);
                // Both sizes must be empty to skip the record: a line of zero height but some
                // width can still cross a clip's edge.
                if (b.width <= 0 && b.height <= 0) break;
                // Outer clips are tested too, since a record inside the innermost clip may still
                // leave one further out.
                for (ClipEntry& clip : clips)
                    if (clip.redundant && !contains(clip.inner, b)) clip.redundant = false;
                break;
            }
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (!removed[i]) {
            if (kept != i) list[kept] = std::move(list[i]);
            ++kept;
        }
    list.resize(kept);
}

std::vector<FrameItem> collect_frame_items(const std::vector<DisplayRecord>& list) {
    struct Scope {
        uint64_t hash;
        Matrix m;
        Rect clip;
        bool hidden;
    };
    std::vector<Scope> scopes{{kRootScopeHash, document::kIdentity, Rect{}, false}};
    std::vector<FrameItem> items;
    for (const DisplayRecord& record : list) {
        const Scope s = scopes.back();
        // The scope's hash is fed first and the record's content on top. For a push record the
        // result becomes the hash of the new scope, which chains all enclosing scopes into the
        // items.
        uint64_t h = canvas::feed_u64(kRootScopeHash, s.hash);
        h = canvas::hash_into(h, record);
        switch (record.kind) {
            case Kind::PopClip:
            case Kind::PopTransform:
            case Kind::PopFilter:
                if (scopes.size() > 1) scopes.pop_back();
                break;
            case Kind::PushClip:
                scopes.push_back({h, s.m, s.clip, s.hidden});
                break;
            case Kind::PushFilter:
                // A filter can change pixels anywhere in its bounds when one record inside
                // changes, so items within it take the filter's whole area as their rectangle
                // instead of their own.
                scopes.push_back(
                    {h, s.m, canvas::transform_bounds(canvas::ink_bounds(record), s.m), s.hidden});
                break;
            case Kind::PushTransform:
                // Hidden passes down to nested scopes. Hidden records still yield an item, with an
                // empty rectangle that adds no damage, so when they are shown their changed hash
                // damages the new area.
                scopes.push_back({h, compose(s.m, record.transform), s.clip,
                                  s.hidden || record.hidden != 0 || record.opacity <= 0});
                break;
            default: {
                Rect rect;
                if (!s.hidden)
                    rect = s.clip.width > 0 && s.clip.height > 0
                               ? s.clip
                               : canvas::transform_bounds(canvas::ink_bounds(record), s.m);
                items.push_back(
                    {h, rect, static_cast<int32_t>(record.canvas_id),
                     static_cast<uint8_t>(record.kind == Kind::BackdropFilter ? 1 : 0)});
                break;
            }
        }
    }
    return items;
}

uint32_t device_size(double a, double b) {
    const double v = std::ceil(a * b);
    int64_t n = 0;
    // Converting a NaN or an out-of-range double to an integer is undefined, so those cases are
    // settled before the cast. The upper literal rounds to 2^63, one above INT64_MAX, hence the
    // test includes equality. Saturating upwards gives 4294967295 in the low 32 bits, downwards
    // gives 0.
    if (std::isnan(v))
        n = 0;
    else if (v >= 9223372036854775807.0)
        n = INT64_MAX;
    else if (v <= -9223372036854775808.0)
        n = INT64_MIN;
    else
        n = static_cast<int64_t>(v);
    return static_cast<uint32_t>(static_cast<uint64_t>(n));
}

// Equal items at both ends are trimmed, then the middle is paired by hash. New items without a
// partner, old items without one and pairs that changed their order give damage. Dirty canvases
// and backdrops add theirs afterwards.
void compute_damage(DamageState& state, const std::vector<FrameItem>& n, uint32_t device_width,
                    uint32_t device_height, const std::set<int32_t>& dirty_canvases) {
    // Without comparable items the flag alone is cleared; the rectangles left in `damage` then
    // mean nothing.
    if (!state.previous_items_valid || device_width != state.device_width ||
        device_height != state.device_height) {
        state.damage_valid = false;
        return;
    }
    const std::vector<FrameItem>& p = state.previous_items;
    std::vector<Rect>& damage = state.damage;
    damage.clear();
    size_t k = 0;
    while (k < n.size() && k < p.size() && n[k].hash == p[k].hash) ++k;
    size_t s = 0;
    // The suffix stops where the prefix ended. With new items A, A and a single old A, the prefix
    // takes the old A and the suffix stays 0, so the second new A counts as added.
    while (s < n.size() - k && s < p.size() - k &&
           n[n.size() - 1 - s].hash == p[p.size() - 1 - s].hash)
        ++s;
    const size_t n_end = n.size() - s;
    const size_t p_end = p.size() - s;

    std::unordered_map<uint64_t, std::vector<size_t>> stacks;
    // Filled from the back, so that `back()` gives the lowest old position first and items with
    // equal hashes pair up in their order.
    for (size_t i = p_end; i-- > k;) stacks[p[i].hash].push_back(i);
    std::vector<uint8_t> used(p.size(), 0);
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t j = k; j < n_end; ++j) {
        const auto it = stacks.find(n[j].hash);
        if (it != stacks.end() && !it->second.empty()) {
            const size_t index = it->second.back();
            it->second.pop_back();
            used[index] = 1;
            pairs.emplace_back(j, index);
        } else {
            push_damage(damage, n[j].rect);
        }
    }
    for (size_t i = k; i < p_end; ++i)
        if (!used[i]) push_damage(damage, p[i].rect);

    // A longest increasing run of old positions; the pairs off it moved.
    std::vector<size_t> tails;  // pair indexes
    std::vector<size_t> before(pairs.size(), SIZE_MAX);
    // Pairs are already in new order, so items that kept their relative order have rising old
    // positions. For old positions 2, 0, 1 the run found is 0, 1, and the item from position 2 is
    // the one that moved. `tails` holds the pair ending the best run of each length, `before` the
    // way back.
    for (size_t q = 0; q < pairs.size(); ++q) {
        const size_t pos = static_cast<size_t>(
            std::partition_point(tails.begin(), tails.end(),
                                 [&](size_t t) { return pairs[t].second < pairs[q].second; }) -
            tails.begin());
        if (pos > 0) before[q] = tails[pos - 1];
        if (pos == tails.size())
            tails.push_back(q);
        else
            tails[pos] = q;
    }
    std::vector<uint8_t> on_run(pairs.size(), 0);
    for (size_t q = tails.empty() ? SIZE_MAX : tails.back(); q != SIZE_MAX; q = before[q])
        on_run[q] = 1;
    for (size_t q = 0; q < pairs.size(); ++q)
        if (!on_run[q]) push_damage(damage, n[pairs[q].first].rect);

    if (!dirty_canvases.empty())
        for (const FrameItem& item : n)
            if (item.canvas != 0 && dirty_canvases.contains(item.canvas))
                push_damage(damage, item.rect);
    for (const FrameItem& item : n) {
        if (!item.is_image || damage.empty()) continue;
        // The count is fixed before the item adds its own rectangle. The next backdrop reads the
        // larger count, so damage spreads from one backdrop to a later one that overlaps it.
        const size_t count = damage.size();
        for (size_t d = 0; d < count; ++d)
            if (overlaps(damage[d], item.rect)) {
                push_damage(damage, item.rect);
                break;
            }
    }
    // With 33 rectangles or more, one rectangle around them all replaces the list.
    if (damage.size() > kMaxDamageRects) {
        float x0 = damage[0].x, y0 = damage[0].y;
        float x1 = damage[0].x + damage[0].width, y1 = damage[0].y + damage[0].height;
        for (const Rect& r : damage) {
            x0 = std::min(x0, r.x);
            y0 = std::min(y0, r.y);
            x1 = std::max(x1, r.x + r.width);
            y1 = std::max(y1, r.y + r.height);
        }
        damage.assign(1, Rect{x0, y0, x1 - x0, y1 - y0});
    }
    state.damage_valid = true;
}

}  // namespace compositor

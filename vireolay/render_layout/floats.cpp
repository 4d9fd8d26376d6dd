// Floats: one floated box laid out, placed against the floats already in
// its formatting context and recorded there.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

#include "vireolay/render_layout/item_edges.h"
#include "vireolay/render_layout/render_layout.h"

namespace vireolay {
namespace {

constexpr float kEps = 1e-4f;
constexpr float kMinBand = 1.0f / 64;

// Where float arithmetic keeps no wider intermediates, a sum compared in
// two places is the same number in both, which the shortcuts below need
// to give the answers of the plain scans (a 32-bit x87 build has none).
constexpr bool kExactFloats = FLT_EVAL_METHOD == 0;

bool exceeds(float a, float b) {
    return a > b + kEps;
}

bool overlaps_band(const FloatBox& f, float top, float h) {
    return exceeds(f.box.y + f.room, top) && exceeds(top + h, f.box.y);
}

// The mirror of placement beside floats for a box that goes to the right:
// right floats push it left, left floats it meets move it down. It looks
// at `left_floats` and `right_floats` of the context's floats.
template <typename Floats>
FloatPlacement place_right(const FormattingContext& fc, const Rect& margin_box,
                           float available_width, uint64_t scan_allowance,
                           const Floats& left_floats, const Floats& right_floats) {
    FloatPlacement out;
    float top = margin_box.y + fc.origin_y;
    const float w = margin_box.width;
    const float h = margin_box.height;
    const float right0 = fc.origin_x + available_width;
    const size_t floats = fc.left_floats.size() + fc.right_floats.size();
    const size_t attempts = floats + 2;
    for (size_t attempt = 0; attempt < attempts; ++attempt) {
        out.scanned += floats;
        if (out.scanned > scan_allowance) break;
        float x = right0 - w;
        float right_edge = right0;
        std::optional<float> pusher;
        for (const FloatBox& f : right_floats) {
            if (!overlaps_band(f, top, h)) continue;
            right_edge = std::min(right_edge, f.box.x);
            if (exceeds(x + w, f.box.x)) {
                x = f.box.x - w;
                pusher = f.box.y + f.box.height;
                out.affected = true;
            }
        }
        if (x < fc.origin_x - kEps && pusher) {
            top = *pusher;
            out.moved_down = true;
            continue;
        }
        float left_limit = fc.origin_x;
        bool blocked = false;
        for (const FloatBox& f : left_floats) {
            if (!overlaps_band(f, top, h)) continue;
            left_limit = std::max(left_limit, f.box.x + f.box.width);
            // A left float's right edge may not pass the left edge of a right
            // float beside it, even when the left float lies right of it.
            if (exceeds(f.box.x + f.box.width, x)) {
                out.affected = true;
                const float bottom = f.box.y + f.box.height;
                top = pusher ? std::min(*pusher, bottom) : bottom;
                out.moved_down = true;
                blocked = true;
                break;
            }
        }
        if (blocked) continue;
        out.top = top - fc.origin_y;
        out.left = x - fc.origin_x;
        out.available_width = right_edge - left_limit;
        return out;
    }
    FloatPlacement fallback{margin_box.y, margin_box.x, available_width, false, false};
    fallback.scanned = out.scanned;
    fallback.exhausted = out.scanned > scan_allowance;
    return fallback;
}

// What percentages of their edges add to the floats in the band `top`,
// `h` high, but `self`: a container's widths take them as 0, as they take
// those of the float placed beside them.
[[gnu::noinline, gnu::cold]] float percent_edges_beside(const Document& document,
                                                        const FormattingContext& fc, float top,
                                                        float h, RenderItemId self) {
    float sum = 0;
    for (const std::vector<FloatBox>* list : {&fc.left_floats, &fc.right_floats}) {
        for (const FloatBox& f : *list) {
            if (f.item == self || !render_arena::get(document.render, f.item).percent_side_edges)
                continue;
            if (!overlaps_band(f, top, h)) continue;
            sum +=
                f.box.width - render_layout::without_percent_edges(document, f.item, f.box.width);
        }
    }
    return sum;
}

// Brings `fc.reaching` to the floats whose margin boxes reach below `top`
// (of no other can a placement at `top` or lower meet the band) and gives
// them.
std::pair<FloatsAt, FloatsAt> reaching_below(FormattingContext& fc, float top) {
    if (!fc.reaching) fc.reaching = std::make_unique<FormattingContext::ReachingFloats>();
    FormattingContext::ReachingFloats& r = *fc.reaching;
    const auto reaches = [top](const FloatBox& f) { return !(f.box.y + f.room <= top); };
    const auto find = [&](const std::vector<FloatBox>& floats, std::vector<uint32_t>& at) {
        if (!r.known || !(r.floor <= top)) {
            at.clear();
            for (uint32_t k = 0; k < floats.size(); ++k) {
                if (reaches(floats[k])) at.push_back(k);
            }
        } else {
            std::erase_if(at, [&](uint32_t k) { return !reaches(floats[k]); });
        }
    };
    find(fc.left_floats, r.left);
    find(fc.right_floats, r.right);
    r.floor = top;
    r.known = true;
    const auto view = [](const std::vector<FloatBox>& floats, const std::vector<uint32_t>& at) {
        return FloatsAt{floats.data(), at.data(), at.data() + at.size()};
    };
    return {view(fc.left_floats, r.left), view(fc.right_floats, r.right)};
}

// Keeps `at` (places in a list of floats) in step with a float inserted at
// place `k`, which reaches below the floor or not.
void note_inserted(std::vector<uint32_t>& at, uint32_t k, bool reaches) {
    const auto from = std::lower_bound(at.begin(), at.end(), k);
    for (auto it = from; it != at.end(); ++it) ++*it;
    if (reaches) at.insert(from, k);
}

// The highest top of the floats placed in `fc`, kept there once found
// (minus infinity without floats).
float highest_top(FormattingContext& fc) {
    if (!fc.highest_float_top) {
        float highest = -std::numeric_limits<float>::infinity();
        for (const std::vector<FloatBox>* list : {&fc.left_floats, &fc.right_floats}) {
            for (const FloatBox& o : *list) highest = std::max(highest, o.box.y);
        }
        fc.highest_float_top = highest;
    }
    return *fc.highest_float_top;
}

float right_edge(const FloatBox& f) {
    return f.box.x + f.box.width;
}

// Whether the floats of one side are in the order of their edges without
// exception: the left floats' right edges falling, the right floats' left
// edges rising (a NaN edge is out of any order).
bool in_edge_order(const std::vector<FloatBox>& floats, uint32_t side) {
    for (size_t k = 1; k < floats.size(); ++k) {
        const bool ordered = side == 1 ? right_edge(floats[k - 1]) >= right_edge(floats[k])
                                       : floats[k - 1].box.x <= floats[k].box.x;
        if (!ordered) return false;
    }
    return true;
}

}  // namespace

bool rects_intersect(const Rect& a, const std::optional<Rect>& b, bool strict) {
    if (!b) return true;
    const auto before = [strict](float p, float q) { return strict ? p < q - kEps : p < q + kEps; };
    return before(a.x, b->x + b->width) && before(b->x, a.x + a.width) &&
           before(a.y, b->y + b->height) && before(b->y, a.y + a.height);
}

LayoutResult FormattingContext::layout_float(Document& document, const LayoutContext& context,
                                             RenderItemId, RenderItemId item,
                                             const LayoutConstraints& constraints, float y,
                                             float* recorded) {
    // Its top is no higher than the top of a float placed before it, which
    // holds the floats a clear of none keeps it below as well.
    const Element& e = render_tree::element_of(document, item);
    float y0 = e.style->clear != 0 ? clear_position(document, item, y) : y;
    y0 = std::max(y0, highest_top(*this) - origin_y);
    const float edges = constraints.width.value - constraints.content_width.value;
    LayoutConstraints cc = constraints;
    cc.flags = 0;
    cc.width.value = constraints.content_width.value;
    cc.content_width.value = constraints.content_width.value - edges;
    const LayoutResult r = render_layout::layout(document, {0, y0}, context, item, cc, this, 0);
    const float w0 = r.preferred;
    const float narrowest = std::min(r.minimum, w0);
    if (e.style->layout_width.is_predefined) {
        // Shrink-to-fit: the room, but no wider than the max-content width and
        // no narrower than the min-content one.
        const float laid = render_arena::get(document.render, item).margin_box_width();
        const float fit = exceeds(laid, w0)          ? w0
                          : exceeds(r.minimum, laid) ? std::min(r.minimum, w0)
                                                     : laid;
        if (exceeds(laid, fit) || exceeds(fit, laid)) {
            // Its own percentages stay of its containing block's width.
            LayoutConstraints again = cc;
            again.width.value = fit;
            again.content_width.value = fit - edges;
            again.edge_base = render_layout::edge_base(cc);
            render_layout::layout(document, {0, y0}, context, item, again, this, 0);
        }
    }
    RenderItem& f = render_arena::get(document.render, item);
    const float lead_x = f.margin.left + f.padding.left + f.border.left;
    const float lead_y = f.margin.top + f.padding.top + f.border.top;
    Rect m{f.pos.x - lead_x, f.pos.y - lead_y, f.margin_box_width(), f.margin_box_height()};
    const uint32_t side = e.style->float_side == 2 ? 2 : 1;
    const float available = constraints.content_width.value;
    FloatPlacement placed;
    // A float of no height still needs room beside the floats at its top.
    const float band = std::max(m.height, kMinBand);
    if (side == 1) {
        PlacementRequest request;
        request.x = m.x;
        request.y = m.y;
        request.width = m.width;
        request.height = band;
        request.available_width = available;
        request.floated = true;
        request.scan_allowance = float_scan_allowance(document.render);
        if constexpr (kExactFloats) {
            const auto [left, right] =
                reaching_below(*this, request.y + origin_y + request.margin_top);
            placed = place_beside_floats(*this, request, left, right);
        } else {
            placed = place_beside_floats(*this, request);
        }
    } else {
        f.pos.x = available - m.width + lead_x;
        m.x = available - m.width;
        const Rect box{m.x, m.y, m.width, band};
        const uint64_t allowance = float_scan_allowance(document.render);
        if constexpr (kExactFloats) {
            const auto [left, right] = reaching_below(*this, m.y + origin_y);
            placed = place_right(*this, box, available, allowance, left, right);
        } else {
            placed = place_right(*this, box, available, allowance, left_floats, right_floats);
        }
        if (!placed.affected) {
            placed.left = m.x;
            placed.top = m.y;
            placed.affected = true;
        }
    }
    // The look for the earlier floats' tops is paid as a placement's is.
    placed.scanned += left_floats.size() + right_floats.size();
    charge_float_scans(document.render, placed);
    if (placed.affected) {
        f.pos = {placed.left + lead_x, placed.top + lead_y};
        m.x = placed.left;
        m.y = placed.top;
    }
    FloatBox record;
    record.box = {m.x + origin_x, m.y + origin_y, m.width, m.height};
    record.item = item;
    record.side = static_cast<uint8_t>(side);
    record.clear = static_cast<uint8_t>(e.style->clear);
    record.depth = constraints.depth;
    // Its share of the container's widths takes percentages of its edges
    // as 0.
    const LayoutResult share =
        render_layout::without_percent_edges(document, item, LayoutResult{w0, narrowest});
    record.width = share.preferred;
    if (recorded != nullptr) *recorded = record.width;
    record.room = std::fabs(m.height) < kEps || m.width < kEps ? FloatBox::kNoRoom : m.height;
    record.order = floats_placed++;
    const Point offset =
        render_layout::offset_in_flow(document, item, constraints.content_width.value,
                                      render_layout::item_edges::percent_height_base(constraints));
    if (offset.x != 0 || offset.y != 0) float_offsets.emplace_back(item, offset);
    // What the floats placed before it left known, as this one changes it.
    const std::optional<float> highest =
        highest_float_top ? std::optional(std::max(*highest_float_top, record.box.y))
                          : std::nullopt;
    // (The places of the floats that reach below the last placement's top
    // are kept across the insertion, which forgets them.)
    const bool reach_known = reaching && reaching->known;
    const bool reaches = reach_known && !(record.box.y + record.room <= reaching->floor);
    if (side == 1) {
        const bool in_order = kExactFloats && (left_in_order || in_edge_order(left_floats, 1));
        const auto before = [&](const FloatBox& o) {
            return o.box.x + o.box.width < record.box.x + record.box.width - kEps;
        };
        // In order, the floats it goes before are those after its place.
        const auto at = in_order
                            ? std::partition_point(left_floats.begin(), left_floats.end(),
                                                   [&](const FloatBox& o) { return !before(o); })
                            : std::find_if(left_floats.begin(), left_floats.end(), before);
        const auto placed_at = left_floats.insert(at, record);
        forget_edges(1);
        if (reach_known)
            note_inserted(reaching->left, static_cast<uint32_t>(placed_at - left_floats.begin()),
                          reaches);
        left_in_order = in_order && (placed_at == left_floats.begin() ||
                                     right_edge(*(placed_at - 1)) >= right_edge(*placed_at));
    } else {
        const bool in_order = kExactFloats && (right_in_order || in_edge_order(right_floats, 2));
        const auto before = [&](const FloatBox& o) { return o.box.x > record.box.x + kEps; };
        const auto at = in_order
                            ? std::partition_point(right_floats.begin(), right_floats.end(),
                                                   [&](const FloatBox& o) { return !before(o); })
                            : std::find_if(right_floats.begin(), right_floats.end(), before);
        const auto placed_at = right_floats.insert(at, record);
        forget_edges(2);
        if (reach_known)
            note_inserted(reaching->right, static_cast<uint32_t>(placed_at - right_floats.begin()),
                          reaches);
        right_in_order = in_order && (placed_at == right_floats.begin() ||
                                      (placed_at - 1)->box.x <= placed_at->box.x);
    }
    highest_float_top = highest;
    if (reach_known) reaching->known = true;
    float beside = placed.affected || side == 2 ? available - placed.available_width : 0.0f;
    if (percent_edged_floats || f.percent_side_edges) [[unlikely]] {
        if (percent_edged_floats && beside > 0)
            beside -= percent_edges_beside(document, *this, m.y + origin_y, band, item);
        percent_edged_floats = true;
    }
    return {share.preferred + std::max(0.0f, beside), share.minimum};
}

}  // namespace vireolay

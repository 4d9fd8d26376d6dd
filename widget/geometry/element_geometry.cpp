/*
 * Answers geometric questions about an element by reading the render tree, and falls back to SVG
 * shapes and text where an element has no box of its own. element_rect is the centre: it picks
 * between the box route and the SVG route, and scroll_extent, nearest_node_element and
 * transformed_rect build on it. Render items store the corner of their content box, so the code
 * widens by padding and border wherever a border box is wanted. Rectangles stay untransformed
 * until apply_box_transforms maps them. Nothing is kept between calls, so answers are as current
 * as the layout they read.
 */
#include "widget/geometry/element_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "vireolay/base/invariant.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/el_svg/el_svg.h"
#include "vireolay/el_svg/walk.h"
#include "vireolay/hit/hit.h"
#include "vireolay/html/strings.h"
#include "vireolay/paint/effects.h"
#include "vireolay/paint/svg_root.h"
#include "vireolay/render_layout/svg_path.h"
#include "vireolay/restyle/restyle.h"
#include "vireolay/svg_text/svg_text.h"
#include "widget/css/css.h"

namespace geometry {
namespace {

using namespace vireolay;

std::optional<RenderItemId> principal_item(const Document& document, ElementId element) {
    return render_tree::first_render_item(document, element);
}

// The smallest rectangle holding the four corners of `r` mapped by `m`.
ElementRect map_bounds(const Affine2D& m, float x0, float y0, float x1, float y1) {
    // Index i pairs the two arrays into one corner. All four are needed because a rotation or skew
    // can make any of them the extreme one.
    const std::array<float, 4> xs{x0, x1, x0, x1};
    const std::array<float, 4> ys{y0, y0, y1, y1};
    float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
    float max_x = -min_x, max_y = -min_x;
    for (size_t i = 0; i < 4; ++i) {
        // For a quarter turn with a = 0, b = 1, c = -1, d = 0, the box from (0, 0) to (10, 20) has
        // x running from -20 to 0 and y from 0 to 10, giving {-20, 0, 20, 10}.
        const float x = m.a * xs[i] + m.c * ys[i] + m.e;
        const float y = m.b * xs[i] + m.d * ys[i] + m.f;
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
        max_x = std::max(max_x, x);
        max_y = std::max(max_y, y);
    }
    return {min_x, min_y, max_x - min_x, max_y - min_y};
}

ElementRect box_rect(const Document& document, const LayoutContext& context, ElementId element) {
    const std::vector<ElementRect> fragments = fragment_rects(document, context, element);
    // A box broken over lines, or a table row, has no single rectangle, so its fragments are
    // joined. The border-box arithmetic below is only for elements without fragments.
    if (!fragments.empty()) {
        float x0 = fragments.front().x, y0 = fragments.front().y;
        float x1 = x0 + fragments.front().width, y1 = y0 + fragments.front().height;
        for (const ElementRect& f : fragments) {
            x0 = std::min(x0, f.x);
            y0 = std::min(y0, f.y);
            x1 = std::max(x1, f.x + f.width);
            y1 = std::max(y1, f.y + f.height);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    ElementRect r = hit::element_box(document, context.container(), element);
    if (const std::optional<RenderItemId> id = principal_item(document, element)) {
        const RenderItem& item = render_arena::get(document.render, *id);
        // The rectangle starts as the content box. With content at x 30 and width 100, padding 10
        // and border 2 on both sides, it becomes x 18 and width 124. An element without a render
        // item keeps it as it is.
        r.x -= item.padding.left + item.border.left;
        r.y -= item.padding.top + item.border.top;
        r.width += item.padding.left + item.padding.right + item.border.left + item.border.right;
        r.height += item.padding.top + item.padding.bottom + item.border.top + item.border.bottom;
    }
    return r;
}

std::string tag_of(const Document& document, const LayoutContext& context, ElementId element) {
    // Without a name table the tag is empty, so offset_metrics cannot recognise body, html or
    // table boxes and decides by style alone.
    if (context.options == nullptr || context.options->names == nullptr) return {};
    return html::ascii_lower(Document::tag_name(document, *context.options->names, element));
}

const RenderItem& live_item(const Document& document, RenderItemId id) {
    // For ids that must be live, such as a caller's item or a listed child. The walks up the
    // parents test for life themselves and simply end at a dead item.
    if (!render_arena::is_live(document.render, id))
        invariant_failed("element geometry: a live render item");
    return render_arena::get(document.render, id);
}

// The content-box corner of a box summed over its containing boxes, up to
// and including a fixed box.
std::array<double, 2> document_position(const Document& document, RenderItemId id) {
    std::array<double, 2> p{0, 0};
    // Each position is relative to the containing box, so positions of 5, 20 and 8 on the way up
    // add to 33. The sum is kept in double to limit rounding in deep trees.
    for (std::optional<RenderItemId> at = id; at && render_arena::is_live(document.render, *at);) {
        const RenderItem& item = render_arena::get(document.render, *at);
        p[0] += static_cast<double>(item.pos.x);
        p[1] += static_cast<double>(item.pos.y);
        // The fixed box's own position has been added by now; its ancestors must not count.
        if (document.at(item.element).style->position == position_value::kFixed) break;
        at = item.parent;
    }
    return p;
}

}  // namespace

std::optional<ElementRect> sampled_path_bounds(const PathBuilder& path) {
    // Only the total length is wanted from this call, not the point.
    const float length = render_layout::point_at_length(path, -1).length;
    float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
    float max_x = -min_x, max_y = -min_x;
    for (int32_t i = 0; i <= 512; ++i) {
        // The factor 1/512 is exact in binary, so the last step lands on the full length itself;
        // for a length of 100, step 256 is at 50.
        const float distance = static_cast<float>(i) * length * (1.0f / 512.0f);
        const PathPoint p = render_layout::point_at_length(path, distance);
        const float x = p.valid ? p.x : 0.0f;
        const float y = p.valid ? p.y : 0.0f;
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
        max_x = std::max(max_x, x);
        max_y = std::max(max_y, y);
    }
    // std::min keeps its first argument when the second is NaN, so NaN coordinates are passed
    // over. min_x is still infinite if every x was NaN. A path with no valid point at all gives an
    // empty rectangle at the origin instead.
    if (!std::isfinite(min_x)) return std::nullopt;
    return Rect{min_x, min_y, max_x - min_x, max_y - min_y};
}

OffsetMetrics offset_metrics(const Document& document, const LayoutContext& context,
                             RenderItemId id) {
    const RenderItem& item = live_item(document, id);
    std::array<double, 2> p = document_position(document, id);
    // From the content corner out to the border-box corner.
    p[0] -= static_cast<double>(item.padding.left + item.border.left);
    p[1] -= static_cast<double>(item.padding.top + item.border.top);
    const ElementStyle& style = document.at(item.element).style;
    const std::string tag = tag_of(document, context, item.element);
    OffsetMetrics out;
    if (style.position == position_value::kFixed || tag == "body" || tag == "html") {
        out.left = p[0];
        out.top = p[1];
        return out;
    }
    std::optional<RenderItemId> found;
    // Outlives the loop to tell a box that qualified by its own style or tag from a body that
    // merely ended the search.
    bool qualified = false;
    for (std::optional<RenderItemId> at = item.parent;
         at && render_arena::is_live(document.render, *at);
         at = render_arena::get(document.render, *at).parent) {
        const ElementId element = render_arena::get(document.render, *at).element;
        const ElementStyle& s = document.at(element).style;
        const std::string t = tag_of(document, context, element);
        qualified =
            s.position != position_value::kStatic || !s.transforms.empty() ||
            (s.contain & (contain_bits::kLayout | contain_bits::kPaint)) != 0 ||
            (style.position == position_value::kStatic && (t == "table" || t == "td" || t == "th"));
        if (qualified || t == "body") {
            found = *at;
            break;
        }
    }
    if (found) {
        const RenderItem& parent = render_arena::get(document.render, *found);
        // The parent is reported only when scripts can name it, but the offsets below are measured
        // from the found box either way.
        if (document.at(parent.element).attributes.contains("data-mwid"))
            out.parent = parent.element;
        // A body that ended the search without qualifying leaves the offsets in document
        // coordinates.
        if (qualified) {
            const std::array<double, 2> q = document_position(document, *found);
            // Taking the padding off the content corner gives the padding edge. With the parent's
            // content at 110 and padding 10 the edge is 100, so a box at 150 gets a left of 50.
            p[0] -= q[0] - static_cast<double>(parent.padding.left);
            p[1] -= q[1] - static_cast<double>(parent.padding.top);
        }
    }
    out.left = std::round(p[0]);
    out.top = std::round(p[1]);
    return out;
}

// The edges are only ever raised, so the caller must set both to its starting extent first.
void scroll_extent(const Document& document, const LayoutContext& context, RenderItemId id,
                   float& right, float& bottom, bool margins) {
    const RenderItem& item = live_item(document, id);
    for (const RenderItemId child_id : item.children) {
        const RenderItem& child = live_item(document, child_id);
        const ElementStyle& s = document.at(child.element).style;
        // Skips the whole subtree, not just this child.
        if (s.display == vireolay::display_value::kNone) continue;
        const ElementRect r = element_rect(document, context, child.element);
        float r_edge = r.x + r.width;
        float b_edge = r.y + r.height;
        if (margins &&
            (s.position == position_value::kStatic || s.position == position_value::kRelative)) {
            r_edge += child.margin.right;
            b_edge += child.margin.bottom;
        }
        right = std::max(right, r_edge);
        bottom = std::max(bottom, b_edge);
        // A child that clips or scrolls counts with its own rectangle alone. Passing false below
        // limits margins to the direct children of the first box.
        if (s.overflow == overflow_value::kVisible)
            scroll_extent(document, context, child_id, right, bottom, false);
    }
}

std::optional<ElementId> nearest_node_element(const Document& document,
                                              const LayoutContext& context,
                                              std::optional<ElementId> element, ElementRect* rect) {
    for (std::optional<ElementId> at = element; at; at = document.at(*at).parent) {
        const Element& e = document.at(*at);
        // Compares enumerator values, so Script and every kind declared after it are skipped.
        // Reordering ElementKind changes which elements can be found.
        if (static_cast<uint8_t>(e.kind) >= static_cast<uint8_t>(ElementKind::Script)) continue;
        if (!e.attributes.contains("data-mwid")) continue;
        // Written only on success; when nothing is found the caller's rectangle keeps its old
        // contents.
        if (rect != nullptr) *rect = element_rect(document, context, *at);
        return *at;
    }
    return std::nullopt;
}

std::vector<ElementRect> fragment_rects(const Document& document, const LayoutContext& context,
                                        ElementId element) {
    std::vector<ElementRect> out;
    const std::optional<RenderItemId> id = principal_item(document, element);
    if (!id) return out;
    const std::optional<std::vector<Rect>> boxes = restyle::fragment_rects(document, *id);
    if (!boxes) return out;
    const RenderItem& item = render_arena::get(document.render, *id);
    const Rect placed = render_tree::document_rect(document, *id, context.container());
    // Fragments share the coordinate space of item.pos, so the shift between that and the document
    // position moves them all. With pos.x 5 and a placed x of 105, a fragment at 5 ends up at 105.
    const float ox = placed.x - item.pos.x, oy = placed.y - item.pos.y;
    for (const Rect& b : *boxes) {
        // Dropped only when neither side is positive: a fragment of zero width that still has
        // height is kept.
        if (b.width > 0 || b.height > 0) out.push_back({b.x + ox, b.y + oy, b.width, b.height});
    }
    return out;
}

ElementRect element_rect(const Document& document, const LayoutContext& context,
                         ElementId element) {
    // An element with its own box never takes the SVG route, even inside an svg root. That route
    // also needs the options and their name table.
    if (principal_item(document, element) || context.options == nullptr ||
        context.options->names == nullptr) {
        return box_rect(document, context, element);
    }
    const PatchOptions& options = *context.options;
    // The element and its ancestors below the nearest svg root.
    std::vector<ElementId> chain;
    std::optional<ElementId> root;
    // An svg element is not looked up as content of an outer one; without a box it leaves through
    // the fallback below, like an element outside any svg.
    if (document.at(element).kind != ElementKind::Svg) {
        for (std::optional<ElementId> at = element; at; at = document.at(*at).parent) {
            if (document.at(*at).kind == ElementKind::Svg) {
                root = *at;
                break;
            }
            chain.push_back(*at);
        }
    }
    if (!root) return box_rect(document, context, element);

    const Rect viewport = hit::element_box(document, context.container(), *root);
    const std::optional<Rect> view_box = el_svg::read_view_box(document, *root);
    std::string aspect;
    if (const auto it = document.at(*root).attributes.find("preserveaspectratio");
        it != document.at(*root).attributes.end()) {
        aspect = html::ascii_lower(it->second);
    }
    const paint::SvgViewport fit = paint::svg_viewport(viewport, view_box, aspect);
    // Without a viewBox, user units are the root's own pixels, counted from its corner.
    const Rect reference = view_box.value_or(Rect{0, 0, viewport.width, viewport.height});

    Affine2D chain_matrix;
    // The chain starts at the element itself, so its transform applies first and that of its
    // outermost ancestor last. Reversing the order would change the result as soon as a scale or
    // rotation meets a translation.
    for (const ElementId at : chain) {
        chain_matrix = el_svg::concat(chain_matrix,
                                      el_svg::element_transform(document, options, at, reference));
    }

    std::optional<Rect> local;
    if (const std::optional<PathBuilder> path = el_svg::shape_path(document, options, element)) {
        local = sampled_path_bounds(*path);
        // A shape whose bounds are not finite falls back to the box route; it is not tried as
        // text.
        if (!local) return box_rect(document, context, element);
    } else {
        local = el_svg::text_bounds(document, element, context);
    }
    if (!local) return box_rect(document, context, element);
    // The viewport fit comes after all transforms and leads to document coordinates: with sx 2 and
    // tx 30, a local x of 10 becomes 50.
    const Affine2D page =
        el_svg::concat(chain_matrix, Affine2D{fit.sx, 0, 0, fit.sy, fit.tx, fit.ty});
    return map_bounds(page, local->x, local->y, local->x + local->width, local->y + local->height);
}

ElementRect apply_box_transforms(const Document& document, const LayoutContext& context,
                                 ElementId element, const ElementRect& rect) {
    Affine2D m;
    for (std::optional<RenderItemId> id = principal_item(document, element);
         id && render_arena::is_live(document.render, *id);
         id = render_arena::get(document.render, *id).parent) {
        const RenderItem& item = render_arena::get(document.render, *id);
        const Element& e = document.at(item.element);
        if (e.style->transforms.empty()) continue;
        const bool inline_box = e.style->display == display_value::kInline ||
                                e.style->display == display_value::kInlineText;
        // CSS does not transform plain inline boxes, so their transforms are ignored; images and
        // svg roots are replaced content and keep theirs.
        if (inline_box && e.kind != ElementKind::Image && e.kind != ElementKind::Svg) continue;
        Rect border = render_tree::document_rect(document, *id, context.container());
        // The matrix is built against the border box, which is what percentages and the transform
        // origin refer to, so the content box is widened before the call.
        border.x -= item.padding.left + item.border.left;
        border.y -= item.padding.top + item.border.top;
        border.width +=
            item.padding.left + item.padding.right + item.border.left + item.border.right;
        border.height +=
            item.padding.top + item.padding.bottom + item.border.top + item.border.bottom;
        m = el_svg::concat(m, paint::transform_matrix(e.style, border));
    }
    // Going through map_bounds would recompute the width as a difference of sums and could lose
    // bits: at x 16777216 a float width of 1 would come back as 0.
    if (m == Affine2D{}) return rect;  // bit for bit
    return map_bounds(m, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
}

ElementRect transformed_rect(const Document& document, const LayoutContext& context,
                             ElementId element) {
    return apply_box_transforms(document, context, element,
                                element_rect(document, context, element));
}

BoxModel box_model(const Document& document, const LayoutContext& context, ElementId element) {
    BoxModel out;
    // Set even without a render item; the edges then stay zero.
    out.present = 1;
    if (const std::optional<RenderItemId> id = principal_item(document, element)) {
        const RenderItem& item = render_arena::get(document.render, *id);
        const auto copy = [](const Edges& e, float* to) {
            to[0] = e.top;
            to[1] = e.right;
            to[2] = e.bottom;
            to[3] = e.left;
        };
        copy(item.margin, out.margin);
        copy(item.padding, out.padding);
        copy(item.border, out.border);
    }
    // This is the same box that box_rect starts from, before padding and border are added.
    const Rect box = hit::element_box(document, context.container(), element);
    out.width = box.width;
    out.height = box.height;
    return out;
}

std::string pointer_events(const Document& document, StringTable& names, ElementId element) {
    for (std::optional<ElementId> at = element; at; at = document.at(*at).parent) {
        // Ancestors that are not element boxes hold no declaration of their own and are stepped
        // over.
        if (!is_element_box(document.at(*at).kind)) continue;
        const std::string value =
            css::trim_to_string(cascade::property_text(document, names, *at, "pointer-events"));
        // The property inherits, so these values defer to the parent: a span with "inherit" inside
        // a div with "none" answers "none". "initial" ends the walk instead, whatever the
        // ancestors say.
        if (value.empty() || value == "unset" || value == "inherit") continue;
        if (value == "initial") return "auto";
        return value;
    }
    return "auto";
}

}  // namespace geometry

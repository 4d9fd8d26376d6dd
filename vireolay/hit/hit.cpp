// Hit testing in reverse painting order, the hover state and element
// boxes.

#include "vireolay/hit/hit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "vireolay/base/invariant.h"
#include "vireolay/css_effects/shape_path.h"
#include "vireolay/paint/stacking.h"
#include "vireolay/render_tree/box_bounds.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay {
namespace {

using namespace display_value;

constexpr float kEps = 1e-4f;

// Inside [a, a + w) with the tolerance.
bool within(float p, float a, float w) {
    return p > a - kEps && p <= a + w - kEps;
}
bool inside(const Rect& r, float x, float y) {
    return within(x, r.x, r.width) && within(y, r.y, r.height);
}

const ElementStyle& style_of(const Document& d, RenderItemId id) {
    return render_tree::element_of(d, id).style;
}

bool positioned(const ElementStyle& s) {
    return s.position != position_value::kStatic;
}
bool floated(const ElementStyle& s) {
    return s.float_side != 0;
}

// A z-index as an i32: auto is 0, calc() is taken with a base of 0, NaN is
// the smallest value.
int32_t z_value(const ElementStyle& s) {
    if (s.z_index.is_predefined) return 0;
    const float v = css_length::value_against(s.z_index, 0);
    if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

struct Layer {
    uint8_t kind = 1;  // 4 z-index layer, 3 inline content, 2 floats, 1 block-level boxes
    int32_t z = 0;
};

// An effect group that is not positioned: painted, and so hit, with the
// positioned boxes of z-index 0.
bool unpositioned_group(const ElementStyle& s) {
    return !positioned(s) && paint::creates_effect_group(s);
}

// Through the boxes painted in the stacking context of `id`: the z-index of
// each positioned box met, and whether an effect group that is not
// positioned is met.
void walk_context(const Document& d, RenderItemId id, std::vector<int32_t>& zs, bool& groups) {
    for (const RenderItemId child : render_arena::get(d.render, id).children) {
        const ElementStyle& s = style_of(d, child);
        if (positioned(s)) {
            zs.push_back(z_value(s));
        } else if (paint::creates_effect_group(s)) {
            groups = true;
        } else {
            walk_context(d, child, zs, groups);
        }
    }
}

std::vector<Layer> hit_layers(const Document& d, RenderItemId id) {
    std::vector<int32_t> zs;
    for (const RenderItemId p : render_arena::get(d.render, id).positioned) {
        if (render_arena::is_live(d.render, p)) zs.push_back(z_value(style_of(d, p)));
    }
    // A group's positioned boxes are painted inside it, whichever box
    // holds them.
    bool groups = false;
    std::vector<int32_t> walked;
    walk_context(d, id, walked, groups);
    if (unpositioned_group(style_of(d, id))) zs.insert(zs.end(), walked.begin(), walked.end());
    if (groups) zs.push_back(0);
    if (zs.size() <= 20) {
        for (size_t i = 1; i < zs.size(); ++i) {
            const int32_t v = zs[i];
            size_t j = i;
            for (; j > 0 && zs[j - 1] > v; --j) zs[j] = zs[j - 1];
            zs[j] = v;
        }
    } else {
        std::sort(zs.begin(), zs.end());
    }
    zs.erase(std::unique(zs.begin(), zs.end()), zs.end());
    std::vector<Layer> layers;
    for (auto it = zs.rbegin(); it != zs.rend(); ++it) {
        if (*it > 0) layers.push_back({4, *it});
    }
    if (std::binary_search(zs.begin(), zs.end(), 0)) layers.push_back({4, 0});
    layers.push_back({3, 0});
    layers.push_back({2, 0});
    layers.push_back({1, 0});
    for (auto it = zs.rbegin(); it != zs.rend(); ++it) {
        if (*it < 0) layers.push_back({4, *it});
    }
    return layers;
}

Rect border_box_of(const RenderItem& i) {
    return {i.pos.x - i.padding.left - i.border.left, i.pos.y - i.padding.top - i.border.top,
            i.size.width + i.padding.left + i.padding.right + i.border.left + i.border.right,
            i.size.height + i.padding.top + i.padding.bottom + i.border.top + i.border.bottom};
}

// The item's sticky shift; (0, 0) for every other box.
Point sticky_shift(const Document& d, RenderItemId id) {
    if (style_of(d, id).position != position_value::kSticky) return {};
    return render_tree::sticky_offset(d, id);
}

// Whether the point (in the item's parent coordinates, the item where it
// is laid out) lies inside the item's clip shape, made against its border
// box. Without a shape, with an empty path or without the container's
// test there is no clip.
bool point_in_clip_path(const HitContext& hc, RenderItemId id, float x, float y) {
    const Document& d = *hc.document;
    const ElementStyle& s = style_of(d, id);
    if (s.clip_shape == 0) return true;
    const DocumentContainer* c = hc.container;
    if (c == nullptr || c->ops == nullptr || c->ops->point_in_path == nullptr) return true;
    const ShapePath path = css_effects::basic_shape_path(
        basic_shape_of(s), border_box_of(render_arena::get(d.render, id)));
    if (path.verbs.empty()) return true;
    return c->ops->point_in_path(c->self, path, x, y);
}

// The point (in the item's parent coordinates) lies on the item's box.
bool point_in_box(const HitContext& hc, RenderItemId id, float x, float y) {
    const Document& d = *hc.document;
    const RenderItem& item = render_arena::get(d.render, id);
    if (item.box_kind == BoxKind::Inline || item.box_kind == BoxKind::Text) {
        for (const Rect& r : item.line_fragments) {
            if (inside(r, x, y)) return true;
        }
        return false;
    }
    if (item.box_kind == BoxKind::TableRow) {
        const float grow_top = item.padding.top + item.border.top;
        const float grow_bottom = item.padding.bottom + item.border.bottom;
        for (const RenderItemId c : item.children) {
            const RenderItem& cell = render_arena::get(d.render, c);
            if (style_of(d, c).display != kTableCell) continue;
            const Rect b = border_box_of(cell);
            const float top = b.y - cell.margin.top - grow_top;
            const float height =
                b.height + cell.margin.top + cell.margin.bottom + grow_top + grow_bottom;
            if (within(x - item.pos.x, b.x, b.width) && within(y - item.pos.y, top, height))
                return true;
        }
        return false;
    }
    const Point shift = sticky_shift(d, id);
    x -= shift.x;
    y -= shift.y;
    return inside(border_box_of(item), x, y) && point_in_clip_path(hc, id, x, y);
}

// The point mapped back through the child's transform; false when the
// transform cannot be inverted.
bool untransform_point(const Document& d, RenderItemId id, HitPoint& p) {
    const ElementStyle& s = style_of(d, id);
    if (s.transforms.empty()) return true;
    const RenderItem& item = render_arena::get(d.render, id);
    const Affine2D m = paint::transform_matrix(s, border_box_of(item));
    const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
    if (std::fabs(det) < 1e-12) return false;
    const auto map = [&](float& x, float& y) {
        const double dx = x - m.e, dy = y - m.f;
        x = static_cast<float>((m.d * dx - m.c * dy) / det);
        y = static_cast<float>((m.a * dy - m.b * dx) / det);
    };
    map(p.x, p.y);
    if (s.position == position_value::kFixed) map(p.vx, p.vy);
    return true;
}

struct Classified {
    bool skip = true;
    bool own = false;
    bool nested = false;
    bool children = false;
    bool again = false;
};

Classified classify_child(const Document& d, RenderItemId child, const Layer& layer) {
    Classified out;
    const RenderItem& item = render_arena::get(d.render, child);
    const ElementStyle& s = style_of(d, child);
    if (item.collapsed || s.display == kNone || s.display == kInlineText) return out;
    out.skip = false;
    const bool pos = positioned(s);
    const bool flt = floated(s);
    // A flex or grid item is hit as the inline block it is painted as.
    const bool block_level = s.display != kInline && s.display != kInlineBlock &&
                             s.display != kInlineTable && s.display != kInlineText &&
                             s.display != kInlineFlex && s.display != kInlineGrid;
    const uint32_t disp = !pos && !flt && block_level && paint::flex_or_grid_item(d, child)
                              ? kInlineBlock
                              : s.display;
    if (unpositioned_group(s)) {
        if (layer.kind == 4 && layer.z == 0) out.nested = out.own = true;
        return out;
    }
    // A block lifted out of inline boxes is painted, and so hit, where the
    // box it goes with is.
    if (d.render.lifted_blocks) {
        if (const std::optional<paint::LiftedPaint> lifted = paint::lifted_block_paint(d, child)) {
            const ElementStyle& box = d.at(lifted->box).style;
            const int32_t z = positioned(box) ? z_value(box) : 0;
            if (layer.kind == 4 && layer.z == z) out.nested = out.own = true;
            return out;
        }
    }
    switch (layer.kind) {
        case 4:
            if (pos) {
                if (z_value(s) == layer.z) out.nested = out.own = true;
            } else {
                out.again = true;
            }
            break;
        case 3:
            if (flt || pos) break;
            if (disp == kInlineBlock || disp == kInlineTable || disp == kInlineFlex ||
                disp == kInlineGrid) {
                out.nested = out.own = true;
            } else if (disp == kInline) {
                out.own = out.again = true;
            } else {
                out.again = true;
            }
            break;
        case 2:
            if (flt && !pos) {
                out.nested = out.own = true;
            } else if (!flt && !pos) {
                out.again = !(disp == kInlineBlock || disp == kInlineFlex || disp == kInlineGrid);
            }
            break;
        default: {
            const bool inline_level = disp == kInline || disp == kInlineBlock ||
                                      disp == kInlineTable || disp == kInlineText ||
                                      disp == kInlineFlex || disp == kInlineGrid;
            if (flt || pos) break;
            if (!inline_level) {
                out.children = out.own = true;
            } else if (disp == kInline || disp == kInlineTable) {
                out.again = true;
            }
            break;
        }
    }
    return out;
}

// `clip_checked` when the caller has already found the point inside the
// item's clip shape.
std::optional<ElementId> hit_children(const HitContext& hc, RenderItemId id, HitPoint p,
                                      const Layer& layer, bool clip_checked = false);

// The item's own box, the point in its parent's coordinates (a sticky
// box's shift not taken off).
std::optional<ElementId> hit_own_box(const HitContext& hc, RenderItemId id, const HitPoint& p) {
    const Document& d = *hc.document;
    // A hidden box is not hit; the boxes it holds may be visible and are.
    if (style_of(d, id).visibility != 0) return std::nullopt;
    const bool fixed = style_of(d, id).position == position_value::kFixed;
    const float x = fixed ? p.vx : p.x;
    const float y = fixed ? p.vy : p.y;
    if (!point_in_box(hc, id, x, y)) return std::nullopt;
    if (hc.filter != nullptr && !hc.filter(d, id, hc.filter_context)) return std::nullopt;
    return render_arena::get(d.render, id).element;
}

std::optional<ElementId> hit_child(const HitContext& hc, RenderItemId child, HitPoint p,
                                   const Layer& layer) {
    const Document& d = *hc.document;
    Classified c = classify_child(d, child, layer);
    if (c.skip) return std::nullopt;
    if (style_of(d, child).position == position_value::kFixed) p = {p.vx, p.vy, p.vx, p.vy};
    if (!untransform_point(d, child, p)) return std::nullopt;
    std::optional<ElementId> found;
    if (c.nested) found = hit::hit_test_item(hc, child, p);
    if (c.children) found = hit_children(hc, child, p, layer);
    if (!found && c.own) found = hit_own_box(hc, child, p);
    if (c.again) {
        const std::optional<ElementId> deeper = hit_children(hc, child, p, layer);
        if (deeper && hc.accepts_element(*deeper)) return deeper;
    }
    return found;
}

// Inline content whose boxes break over lines is painted line box by line
// box: on each line a box's fragment there, then what the box holds there,
// so a later line's fragment covers what an earlier line painted beneath
// its reach. The walk below finds the topmost of what the point is on in
// that order: the latest line, and on one line the latest step.
struct LineHit {
    uint32_t line = 0;
    uint32_t step = 0;
    ElementId element = 0;
};

struct LineHits {
    const HitContext& hc;
    std::vector<float> tops;  // where each line starts
    const Layer& layer;
    uint32_t step = 0;
    uint32_t at = 0;  // the line of the last step, for what has no place of its own
    std::optional<LineHit> top;
};

void note_line_hit(LineHits& w, uint32_t line, ElementId element) {
    if (!w.top || line >= w.top->line) w.top = LineHit{line, w.step, element};
}

bool breaks_over_lines(const Document& d, RenderItemId id) {
    for (const RenderItemId child : render_arena::get(d.render, id).children) {
        const RenderItem& c = render_arena::get(d.render, child);
        const ElementStyle& s = style_of(d, child);
        if (c.box_kind != BoxKind::Inline || c.collapsed || s.display != kInline || positioned(s) ||
            floated(s) || paint::creates_effect_group(s))
            continue;
        if (c.line_fragments.size() > 1 || breaks_over_lines(d, child)) return true;
    }
    return false;
}

// The steps of the children of `id` (the point `p` in their parent's
// coordinates, which lie `dy` below the container's) in painting order.
// Effect groups are hit in the z-index 0 layer, as they are painted there.
void gather_line_hits(LineHits& w, RenderItemId id, HitPoint p, float dy) {
    const Document& d = *w.hc.document;
    for (const RenderItemId child : render_arena::get(d.render, id).children) {
        const RenderItem& item = render_arena::get(d.render, child);
        // Text is hit through the box that holds it; its pieces still place
        // what follows without a place of its own.
        if (item.box_kind == BoxKind::Text && item.fragments &&
            !item.fragments->fragments.empty()) {
            const RenderItem& last = render_arena::get(d.render, item.fragments->fragments.back());
            w.at = paint::line_at(w.tops, dy + last.pos.y + last.size.height * 0.5f);
        }
        const Classified c = classify_child(d, child, w.layer);
        if (c.skip) continue;
        const ElementStyle& s = style_of(d, child);
        // Floats and positioned boxes are painted in their own layers, and
        // are no step of the lines.
        if (unpositioned_group(s) || floated(s) || positioned(s)) continue;
        if (item.box_kind == BoxKind::Inline && s.display == kInline &&
            !paint::creates_effect_group(s)) {
            const bool hit_box = s.visibility == 0 && (w.hc.filter == nullptr ||
                                                       w.hc.filter(d, child, w.hc.filter_context));
            for (const Rect& r : item.line_fragments) {
                ++w.step;
                w.at = paint::line_at(w.tops, paint::fragment_middle(item, r, dy));
                if (hit_box && inside(r, p.x, p.y)) note_line_hit(w, w.at, item.element);
            }
            HitPoint inner = p;
            inner.x -= item.pos.x;
            inner.y -= item.pos.y;
            gather_line_hits(w, child, inner, dy + item.pos.y);
            continue;
        }
        // What paints whole goes with the line it stands on.
        ++w.step;
        if (item.box_kind != BoxKind::Inline) {
            const Rect m = item.margin_box();
            w.at = paint::line_at(w.tops, dy + m.y + m.height * 0.5f);
        } else if (!item.line_fragments.empty()) {
            w.at = paint::line_at(w.tops,
                                  paint::fragment_middle(item, item.line_fragments.back(), dy));
        }
        if (const std::optional<ElementId> e = hit_child(w.hc, child, p, w.layer);
            e && w.hc.accepts_element(*e))
            note_line_hit(w, w.at, *e);
    }
}

std::optional<ElementId> hit_children(const HitContext& hc, RenderItemId id, HitPoint p,
                                      const Layer& layer, bool clip_checked) {
    const Document& d = *hc.document;
    const RenderItem& item = render_arena::get(d.render, id);
    const ElementStyle& s = style_of(d, id);
    if (!clip_checked && !point_in_clip_path(hc, id, p.x, p.y)) return std::nullopt;
    if (s.overflow != overflow_value::kVisible || (s.contain & contain_bits::kPaint) != 0) {
        if (!inside(Rect{item.pos.x, item.pos.y, item.size.width, item.size.height}, p.x, p.y))
            return std::nullopt;
    }
    HitPoint child = p;
    child.x = p.x - item.pos.x + (item.scroll ? item.scroll->scroll_x : 0.0f);
    child.y = p.y - item.pos.y + (item.scroll ? item.scroll->scroll_y : 0.0f);
    if (layer.kind == 3 && item.box_kind == BoxKind::InlineContent && item.line_layout &&
        item.line_layout->lines.size() > 1 && breaks_over_lines(d, id)) {
        LineHits w{hc, {}, layer, 0, 0, std::nullopt};
        for (const LineRecord& line : item.line_layout->lines) w.tops.push_back(line.top);
        gather_line_hits(w, id, child, 0);
        if (w.top) return w.top->element;
        return std::nullopt;
    }
    const std::vector<RenderItemId>& children = item.children;
    for (size_t i = children.size(); i-- > 0;) {
        if (const std::optional<ElementId> e = hit_child(hc, children[i], child, layer)) return e;
    }
    return std::nullopt;
}

// Kinds below script: the elements that carry attributes and states.
bool has_attributes(ElementKind kind) {
    return static_cast<uint8_t>(kind) < static_cast<uint8_t>(ElementKind::Script);
}

bool has_state(const Element& e) {
    return std::find(e.states.begin(), e.states.end(), names::kHover) != e.states.end();
}

}  // namespace

bool HitContext::accepts_element(ElementId element) const {
    if (filter == nullptr) return true;
    for (const RenderItemId id : document->at(element).render_items) {
        if (render_arena::is_live(document->render, id) && filter(*document, id, filter_context))
            return true;
    }
    return false;
}

namespace hit {

std::optional<ElementId> hit_test_item(const HitContext& hc, RenderItemId id, HitPoint p) {
    const Document& d = *hc.document;
    const RenderItem& item = render_arena::get(d.render, id);
    const ElementStyle& s = style_of(d, id);
    if (item.collapsed || s.display == kNone) return std::nullopt;
    // A sticky box and what it holds are hit where the shift moved them:
    // its clip shape moves with it.
    const Point shift = sticky_shift(d, id);
    HitPoint local = p;
    local.x -= shift.x;
    local.y -= shift.y;
    if (!point_in_clip_path(hc, id, local.x, local.y)) return std::nullopt;
    for (const Layer& layer : hit_layers(d, id)) {
        if (const std::optional<ElementId> e = hit_children(hc, id, local, layer, true)) return e;
    }
    return hit_own_box(hc, id, p);
}

}  // namespace hit

namespace hit {

bool add_state_to_ancestors(Document& document, ElementId element) {
    bool changed = false;
    if (!has_attributes(document.at(element).kind)) return false;
    for (std::optional<ElementId> at = element; at; at = document.at(*at).parent) {
        Element& e = document.at(*at);
        if (!has_attributes(e.kind) || has_state(e)) continue;
        e.states.push_back(names::kHover);
        changed = true;
    }
    return changed;
}

bool remove_state_from_ancestors(Document& document, ElementId element) {
    bool changed = false;
    if (!has_attributes(document.at(element).kind)) return false;
    for (std::optional<ElementId> at = element; at; at = document.at(*at).parent) {
        Element& e = document.at(*at);
        if (!has_attributes(e.kind)) continue;
        for (const StringId state : {names::kHover, names::kActive}) {
            if (const auto it = std::find(e.states.begin(), e.states.end(), state);
                it != e.states.end()) {
                e.states.erase(it);
                changed = true;
            }
        }
    }
    return changed;
}

void element_at_point(Document& document, const LayoutContext& context, float x, float y, float vx,
                      float vy, void* damage_context, restyle::DamageCallback damage) {
    document.hover_counter = document.hover_counter == std::numeric_limits<uint32_t>::max()
                                 ? 1
                                 : document.hover_counter + 1;
    if (!document.root || !document.render.root_item) return;
    const DocumentContainer* container = context.container();
    const auto notify = [container](bool present, ElementId element, uint8_t flag) {
        if (container != nullptr && container->ops != nullptr &&
            container->ops->hover_changed != nullptr) {
            container->ops->hover_changed(container->self, present, element, flag);
        }
    };
    HitContext hc;
    hc.document = &document;
    hc.container = container;
    const std::optional<ElementId> h =
        hit::hit_test_item(hc, *document.render.root_item, {x, y, vx, vy});
    bool changed = false;
    if (h != document.hover_element) {
        if (const std::optional<ElementId> old = document.hover_element) {
            if (remove_state_from_ancestors(document, *old)) {
                notify(true, *old, 1);
                changed = true;
            }
        }
        Document::set_hover_element(document, h);
    }
    if (h) changed = add_state_to_ancestors(document, *h) || changed;
    if (container != nullptr && container->ops != nullptr &&
        container->ops->set_hit_text != nullptr) {
        std::string_view text;
        if (document.hover_element) text = document.at(*document.hover_element).style->cursor;
        text = text.substr(0, text.find('\0'));
        container->ops->set_hit_text(container->self, text);
    }
    if (changed) {
        notify(document.hover_element.has_value(), document.hover_element.value_or(0), 0);
        if (context.options != nullptr)
            restyle::restyle_element(
                document, *context.options, *document.root, damage_context,
                damage != nullptr ? damage : [](void*, float, float, float, float) {});
    }
}

Rect element_box(const Document& document, const DocumentContainer* container, ElementId element) {
    Rect out;
    bool first = true;
    for (const RenderItemId id : document.at(element).render_items) {
        if (!render_arena::is_live(document.render, id)) continue;
        const Rect r = render_tree::document_rect(document, id, container);
        if (first) {
            out = r;
            first = false;
            continue;
        }
        if (r.x >= out.x + kEps) out.x = r.x;
        if (r.y >= out.y + kEps) out.y = r.y;
    }
    return out;
}

}  // namespace hit
}  // namespace vireolay

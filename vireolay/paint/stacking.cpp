// Stacking order and paint phases.

#include "vireolay/paint/stacking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <vector>

#include "platform/sort/stable_sort.h"
#include "vireolay/paint/decorations.h"
#include "vireolay/paint/effects.h"
#include "vireolay/paint/painted_bounds.h"
#include "vireolay/paint/table_paint.h"
#include "vireolay/render_layout/render_layout.h"

namespace vireolay::paint {
namespace {

namespace display_kw {
constexpr uint32_t kNone = 0, kInline = 2, kInlineBlock = 3, kInlineTable = 4, kInlineText = 15,
                   kInlineFlex = 17, kInlineGrid = 19;
}
constexpr uint32_t kRelative = 1;
constexpr uint32_t kFixed = 3;
constexpr uint32_t kSticky = 4;
constexpr uint32_t kPaintContainment = 0x10;
constexpr uint32_t kBackfaceHidden = 1;

bool inline_level(uint32_t display) {
    return display == display_kw::kInline || display == display_kw::kInlineBlock ||
           display == display_kw::kInlineTable || display == display_kw::kInlineText ||
           display == display_kw::kInlineFlex || display == display_kw::kInlineGrid;
}
bool atomic_inline(uint32_t display) {
    return display == display_kw::kInlineBlock || display == display_kw::kInlineTable ||
           display == display_kw::kInlineFlex || display == display_kw::kInlineGrid;
}
// An inline block or an inline table is painted whole in the inline phase,
// as if it were a stacking context: the earlier phases do not enter it.
bool painted_whole_inline(uint32_t display) {
    return display == display_kw::kInlineBlock || display == display_kw::kInlineTable;
}
bool floating(const ElementStyle& s) {
    return s.float_side != 0;
}
bool positioned(const ElementStyle& s) {
    return s.position > 0;
}

const ElementStyle& style_of(const Document& d, RenderItemId id) {
    return d.at(render_arena::get(d.render, id).element).style;
}

void draw(Document& d, const PaintContext& context, Point origin, RenderItemId id,
          SurfaceHandle surface, const std::optional<Rect>& clip) {
    paint::draw_element(d, context, origin.x, origin.y, render_arena::get(d.render, id).element,
                        surface, clip, id);
}

// A fixed box escapes the clips of its ancestors unless an effect group
// holds it.
template <class Paint>
void paint_fixed(const Document& d, const PaintContext& context, RenderItemId id, Paint paint) {
    const DocumentContainer& c = *context.container;
    const bool escape = !has_effect_ancestor(d, id);
    if (escape) c.ops->suspend_clips(c.self);
    paint();
    if (escape) c.ops->resume_clips(c.self);
}

// Inline content painted line box by line box: on each line, an inline
// box's fragment there and then what the box holds there, in tree order.
// A box broken over lines thus covers with a later fragment what earlier
// lines painted beneath it. What paints as a whole (atomic inlines,
// replaced boxes) goes with the line it stands on. Effect groups are left to
// the z-index 0 pass of the stacking context.
struct LineStep {
    enum Kind : uint8_t { kRecord, kFragment, kPiece, kWhole };
    uint32_t line = 0;
    Kind kind = kWhole;
    int32_t fragment = 0;
    RenderItemId item;
    ElementId element = 0;
    Point origin;
};

struct LineWalk {
    Document& d;
    // Where each line starts, from `base` down: the tops of the lines.
    std::vector<float> tops;
    Point base;
    const std::optional<Rect>& clip;
    std::vector<LineStep> steps;
    uint32_t at = 0;  // the line of the last step, for what has no place of its own
};

// A step on the line at the last step's.
void add_step(LineWalk& w, LineStep step) {
    step.line = w.at;
    w.steps.push_back(step);
}

// A step on the line that holds `middle` (page coordinates).
void add_step(LineWalk& w, LineStep step, float middle) {
    w.at = line_at(w.tops, middle - w.base.y);
    add_step(w, step);
}

float margin_box_middle(const RenderItem& item, float origin_y) {
    const Rect m = item.margin_box();
    return origin_y + m.y + m.height * 0.5f;
}

// Whether some inline box among the children of `id`, painted in this
// walk, is broken over lines.
bool breaks_boxes_over_lines(const Document& d, RenderItemId id) {
    const PaintState& state = d.paint_state;
    for (const RenderItemId child : render_arena::get(d.render, id).children) {
        const RenderItem& c = render_arena::get(d.render, child);
        if (c.box_kind != BoxKind::Inline || state.layered_children.contains(c.element) ||
            paints_nothing(d, c))
            continue;
        const ElementStyle& s = d.at(c.element).style;
        if (floating(s) || positioned(s) || creates_effect_group(s)) continue;
        if (c.line_fragments.size() > 1) return true;
        if (!state.layer_owned_elements.contains(c.element) && breaks_boxes_over_lines(d, child))
            return true;
    }
    return false;
}

// Whether a child whose parent's content box sits at `inner` paints
// wholly outside the clip rectangle.
bool outside_clip(Document& d, RenderItemId child, Point inner, const Rect& clip) {
    const PaintBounds b = painted_bounds(d, child, d.render.pass_number, BoundsVariant::AsPlaced);
    if (b.unbounded) return false;
    if (b.empty) return true;
    const float left = b.x0 + inner.x, top = b.y0 + inner.y, right = b.x1 + inner.x,
                bottom = b.y1 + inner.y;
    return clip.x > right || left > clip.x + clip.width || clip.y > bottom ||
           top > clip.y + clip.height;
}

// Gathers the steps of the children of `id`, whose content box sits at
// `inner`, culled as paint_children culls them.
void gather_line_steps(LineWalk& w, RenderItemId id, Point inner) {
    Document& d = w.d;
    const PaintState& state = d.paint_state;
    const bool cull = w.clip.has_value() && state.cull_to_clip;
    for (const RenderItemId child : render_arena::get(d.render, id).children) {
        const RenderItem& c = render_arena::get(d.render, child);
        if (state.layered_children.contains(c.element)) continue;
        if (cull && outside_clip(d, child, inner, *w.clip)) continue;
        if (paints_nothing(d, c)) continue;
        const ElementStyle& s = d.at(c.element).style;
        if (floating(s) || positioned(s)) continue;
        if (creates_effect_group(s)) {
            d.paint_state.groups_waiting = true;
            continue;
        }
        const bool splits = inline_level(s.display) && !atomic_inline(s.display) && !c.scroll &&
                            (s.display == display_kw::kInline || !clips_overflow(s));
        LineStep step{0, LineStep::kWhole, 0, child, c.element, inner};
        if (splits && c.box_kind == BoxKind::Inline) {
            const std::vector<Rect>& fragments = c.line_fragments;
            step.kind = LineStep::kRecord;
            if (fragments.empty())
                add_step(w, step);
            else
                add_step(w, step, fragment_middle(c, fragments[0], inner.y));
            step.kind = LineStep::kFragment;
            for (size_t k = 0; k < fragments.size(); ++k) {
                step.fragment = static_cast<int32_t>(k);
                add_step(w, step, fragment_middle(c, fragments[k], inner.y));
            }
            if (!state.layer_owned_elements.contains(c.element))
                gather_line_steps(w, child, Point{inner.x + c.pos.x, inner.y + c.pos.y});
            continue;
        }
        if (splits && c.box_kind == BoxKind::Text && c.fragments &&
            !c.fragments->fragments.empty()) {
            const std::vector<RenderItemId>& pieces = c.fragments->fragments;
            const auto middle = [&](RenderItemId p) {
                const RenderItem& piece = render_arena::get(d.render, p);
                return inner.y + piece.pos.y + piece.size.height * 0.5f;
            };
            step.kind = LineStep::kRecord;
            add_step(w, step, middle(pieces.front()));
            step.kind = LineStep::kPiece;
            for (const RenderItemId p : pieces) {
                step.item = p;
                add_step(w, step, middle(p));
            }
            continue;
        }
        if (c.box_kind != BoxKind::Inline)
            add_step(w, step, margin_box_middle(c, inner.y));
        else if (!c.line_fragments.empty())
            add_step(w, step, fragment_middle(c, c.line_fragments.back(), inner.y));
        else
            add_step(w, step);
    }
}

// paint_stacking_context for a box that paints its fragments by line, and
// whether it is one (kept out of the walk's own frame, which every box goes
// through).
[[gnu::noinline]] bool paint_context_by_line(Document& d, const PaintContext& context, Point origin,
                                             RenderItemId id, SurfaceHandle surface,
                                             const std::optional<Rect>& clip,
                                             bool include_positioned) {
    if (!paints_fragments_by_line(d, id)) return false;
    PaintContext by_line = context;
    by_line.line_root = id;
    paint_stacking_context(d, by_line, origin, id, surface, clip, include_positioned);
    return true;
}

// Paints the steps gathered, line by line.
void run_line_steps(LineWalk& w, const PaintContext& context, SurfaceHandle surface) {
    Document& d = w.d;
    const bool outer_items = d.paint_state.flex_items;
    d.paint_state.flex_items = false;
    platform::stable_sort(w.steps.begin(), w.steps.end(),
                          [](const LineStep& a, const LineStep& b) { return a.line < b.line; });
    for (const LineStep& step : w.steps) {
        switch (step.kind) {
            case LineStep::kRecord:
                record_painted(d, step.item);
                break;
            case LineStep::kFragment:
                paint::draw_inline_fragment(d, context, step.origin.x, step.origin.y, step.item,
                                            step.fragment, surface, w.clip);
                break;
            case LineStep::kPiece:
                paint::draw_element(d, context, step.origin.x, step.origin.y, step.element, surface,
                                    w.clip, step.item);
                break;
            case LineStep::kWhole:
                paint_child_in_phase(d, context, step.origin, step.item, surface, w.clip,
                                     PaintPhase::InlineLevel, 0);
                break;
        }
    }
    d.paint_state.flex_items = outer_items;
}

// Whether the box's element lies inside an inline box: a block-level box
// there was lifted out of it (the render tree splits the inline boxes
// around it and puts it between their pieces).
bool inside_inline_box(const Document& d, RenderItemId id) {
    const std::optional<ElementId> parent = d.at(render_arena::get(d.render, id).element).parent;
    return parent && d.at(*parent).style->display == display_kw::kInline;
}

// The inline boxes whose painting a lifted block takes part in, among the
// boxes it was lifted out of (it is still their descendant): the
// outermost that is relatively positioned or a group of opacity or
// filters, which decides where the block is painted, and the outermost
// group, whose look it takes, with the opacity of all the groups, one inside
// another. None when a layer of its own paints such a box.
struct LiftingBoxes {
    std::optional<ElementId> outer;
    std::optional<ElementId> group;
    float opacity = 1.0f;
};

LiftingBoxes lifting_boxes(const Document& d, ElementId element) {
    LiftingBoxes boxes;
    const PaintState& state = d.paint_state;
    for (std::optional<ElementId> at = d.at(element).parent; at; at = d.at(*at).parent) {
        const ElementStyle& s = d.at(*at).style;
        if (s.display != display_kw::kInline) break;
        const bool group = s.opacity < 1.0f || !s.filters.empty();
        if (s.position != kRelative && !group) continue;
        if (state.layered_children.contains(*at) || state.layer_owned_elements.contains(*at))
            return {};
        boxes.outer = *at;
        if (group) boxes.group = *at;
        boxes.opacity *= s.opacity;
    }
    return boxes;
}

void paint_flow_phases(Document& d, const PaintContext& context, Point origin, RenderItemId id,
                       SurfaceHandle surface, const std::optional<Rect>& clip);

// Paints, in the phase, a block lifted out of inline boxes that it is
// painted with, and whether it is one. It goes where the pieces of the
// outer box go: in the pass of that box's z-index when it is positioned,
// else in the pass of 0 with the groups. Inside a group, or a box with a
// z-index of its own, it paints all it holds there; in a box of z-index
// auto its flow phases, and its positioned descendants in their passes.
[[gnu::noinline]] bool paint_lifted_block(Document& d, const PaintContext& context, Point origin,
                                          RenderItemId id, SurfaceHandle surface,
                                          const std::optional<Rect>& clip, PaintPhase phase,
                                          int32_t z) {
    const LiftingBoxes boxes = lifting_boxes(d, render_arena::get(d.render, id).element);
    if (!boxes.outer) return false;
    const ElementStyle& s = d.at(*boxes.outer).style;
    const bool is_positioned = s.position == kRelative;
    if (phase != PaintPhase::Positioned) {
        if (!is_positioned) d.paint_state.groups_waiting = true;
        return true;
    }
    const bool pass = z == (is_positioned ? z_order(s) : 0);
    if (boxes.group) {
        if (pass)
            paint_lifted_block_group(d, context, origin, id, *boxes.group, boxes.opacity, surface,
                                     clip);
        return true;
    }
    if (!s.z_index.is_predefined) {
        if (pass) {
            record_painted(d, id);
            paint_lifted_block_content(d, context, origin, id, surface, clip);
        }
        return true;
    }
    if (pass) {
        record_painted(d, id);
        draw(d, context, origin, id, surface, clip);
        paint_flow_phases(d, context, origin, id, surface, clip);
    }
    paint_phase(d, context, origin, id, surface, clip, PaintPhase::Positioned, z);
    return true;
}

// The child loop of paint_children over the children of `id`, whose
// content box sits at `inner`, in a tree with lifted blocks: such a block
// goes where the inline boxes it was lifted out of are painted.
[[gnu::noinline]] void paint_children_lifting(Document& d, const PaintContext& context, Point inner,
                                              RenderItemId id, SurfaceHandle surface,
                                              const std::optional<Rect>& clip, PaintPhase phase,
                                              int32_t z) {
    const PaintState& state = d.paint_state;
    const bool cull = clip.has_value() && state.cull_to_clip;
    const BoxKind kind = render_arena::get(d.render, id).box_kind;
    const bool outer_items = state.flex_items;
    d.paint_state.flex_items = kind == BoxKind::Flex || kind == BoxKind::Grid;
    for (const RenderItemId child : render_arena::get(d.render, id).children) {
        const RenderItem& c = render_arena::get(d.render, child);
        if (state.layered_children.contains(c.element)) continue;
        if (cull && outside_clip(d, child, inner, *clip)) continue;
        if (paints_nothing(d, c)) continue;
        if (painted_with_split_group(d, child)) continue;
        const ElementStyle& s = d.at(c.element).style;
        if (!inline_level(s.display) && !floating(s) && !positioned(s) &&
            !creates_effect_group(s) && inside_inline_box(d, child) &&
            paint_lifted_block(d, context, inner, child, surface, clip, phase, z))
            continue;
        paint_child_in_phase(d, context, inner, child, surface, clip, phase, z);
    }
    d.paint_state.flex_items = outer_items;
}

// The block-level, float and inline-level phases of the box's children.
void paint_flow_phases(Document& d, const PaintContext& context, Point origin, RenderItemId id,
                       SurfaceHandle surface, const std::optional<Rect>& clip) {
    paint_phase(d, context, origin, id, surface, clip, PaintPhase::BlockLevel, 0);
    paint_phase(d, context, origin, id, surface, clip, PaintPhase::Floats, 0);
    if (context.line_root && *context.line_root == id)
        paint_box_line_by_line(d, context, origin, id, surface, clip);
    else
        paint_phase(d, context, origin, id, surface, clip, PaintPhase::InlineLevel, 0);
}

}  // namespace

uint32_t line_at(const std::vector<float>& tops, float y) {
    const auto after = std::upper_bound(tops.begin(), tops.end(), y);
    return after == tops.begin() ? 0 : static_cast<uint32_t>(after - tops.begin() - 1);
}

float fragment_middle(const RenderItem& box, const Rect& fragment, float origin_y) {
    const float above = box.margin.top + box.border.top + box.padding.top;
    const float below = box.margin.bottom + box.border.bottom + box.padding.bottom;
    return origin_y + fragment.y + (fragment.height + above - below) * 0.5f;
}

bool creates_effect_group(const ElementStyle& s) {
    return s.clip_shape != 0 || s.position == kSticky || s.opacity < 1.0f ||
           !s.transforms.empty() || s.backface_visibility == kBackfaceHidden ||
           !s.filters.empty() || !s.backdrop_filters.empty();
}

bool paints_nothing(const Document& d, const RenderItem& item) {
    const ElementStyle& s = d.at(item.element).style;
    return item.collapsed || s.display == display_kw::kNone;
}

bool clips_overflow(const ElementStyle& s) {
    return s.overflow > 0 || (s.contain & kPaintContainment) != 0;
}

void paint_stacking_context(Document& d, const PaintContext& context, Point origin, RenderItemId id,
                            SurfaceHandle surface, const std::optional<Rect>& clip,
                            bool include_positioned) {
    const RenderItem& item = render_arena::get(d.render, id);
    if (paints_nothing(d, item)) return;
    if (!include_positioned) {
        // A float or an atomic inline paints as if it were a stacking
        // context, but the positioned boxes and groups it holds belong to
        // the context around it: the groups its phases pass over stay
        // waiting there.
        paint_flow_phases(d, context, origin, id, surface, clip);
        return;
    }
    std::set<int32_t> zs;
    for (const RenderItemId p : item.positioned) zs.insert(z_order(style_of(d, p)));
    // Positioned boxes held by a box that paints no positioned pass of its
    // own (a container that is neither positioned nor a group) are found
    // through the tree.
    if (d.render.contained_positioned) collect_z_orders(d, id, zs);
    paint_in_stacking_order(d, context, origin, id, surface, clip, zs);
}

void paint_in_stacking_order(Document& d, const PaintContext& context, Point origin,
                             RenderItemId id, SurfaceHandle surface,
                             const std::optional<Rect>& clip, const std::set<int32_t>& zs) {
    const auto first_non_negative = zs.lower_bound(0);
    for (auto z = zs.begin(); z != first_non_negative; ++z) {
        paint_phase(d, context, origin, id, surface, clip, PaintPhase::Positioned, *z);
    }
    // Effect groups that are not positioned are painted with the positioned
    // boxes of z-index 0, in tree order among them: a pass of their own
    // when no positioned box has that z-index.
    const bool outer_waiting = d.paint_state.groups_waiting;
    d.paint_state.groups_waiting = false;
    paint_flow_phases(d, context, origin, id, surface, clip);
    bool zero_painted = !d.paint_state.groups_waiting || zs.contains(0);
    d.paint_state.groups_waiting = outer_waiting;
    for (auto z = first_non_negative; z != zs.end(); ++z) {
        if (!zero_painted && *z > 0) {
            paint_phase(d, context, origin, id, surface, clip, PaintPhase::Positioned, 0);
            zero_painted = true;
        }
        paint_phase(d, context, origin, id, surface, clip, PaintPhase::Positioned, *z);
    }
    if (!zero_painted)
        paint_phase(d, context, origin, id, surface, clip, PaintPhase::Positioned, 0);
}

void paint_phase(Document& d, const PaintContext& context, Point origin, RenderItemId id,
                 SurfaceHandle surface, const std::optional<Rect>& clip, PaintPhase phase,
                 int32_t z) {
    const RenderItem& item = render_arena::get(d.render, id);
    // A table with a grid paints its captions, rows and cells in grid order.
    if (item.box_kind == BoxKind::Table && item.table_state && item.table_state->grid) {
        paint::paint_table_children(d, context, origin, id, surface, clip, phase, z);
        return;
    }
    if (item.box_kind == BoxKind::InlineContent && item.line_layout && item.line_layout->ellipsis) {
        paint_children_with_ellipsis(d, context, origin, id, surface, clip, phase, z);
    } else {
        paint_children(d, context, origin, id, surface, clip, phase, z);
    }
}

void paint_children(Document& d, const PaintContext& context, Point origin, RenderItemId id,
                    SurfaceHandle surface, const std::optional<Rect>& clip, PaintPhase phase,
                    int32_t z) {
    const RenderItem& item = render_arena::get(d.render, id);
    const PaintState& state = d.paint_state;
    if (state.layer_owned_elements.contains(item.element)) return;
    Point inner{origin.x + item.pos.x, origin.y + item.pos.y};
    if (item.scroll) {
        inner.x -= item.scroll->scroll_x;
        inner.y -= item.scroll->scroll_y;
    }
    const ElementStyle& s = d.at(item.element).style;
    const bool clipped =
        clips_overflow(s) && state.clip_owner != item.element && s.display != display_kw::kInline;
    if (clipped) push_overflow_clip(d, context, origin, id);
    if (phase == PaintPhase::InlineLevel && item.box_kind == BoxKind::InlineContent &&
        item.line_layout && item.line_layout->lines.size() > 1 && breaks_boxes_over_lines(d, id)) {
        paint_line_by_line(d, context, inner, id, surface, clip);
        if (clipped) context.container->ops->pop_clip(context.container->self);
        return;
    }
    if (d.render.lifted_blocks) {
        paint_children_lifting(d, context, inner, id, surface, clip, phase, z);
        if (clipped) context.container->ops->pop_clip(context.container->self);
        return;
    }
    const bool cull = clip.has_value() && state.cull_to_clip;
    const bool outer_items = state.flex_items;
    d.paint_state.flex_items = item.box_kind == BoxKind::Flex || item.box_kind == BoxKind::Grid;
    for (const RenderItemId child : item.children) {
        const RenderItem& c = render_arena::get(d.render, child);
        if (state.layered_children.contains(c.element)) continue;
        if (cull && outside_clip(d, child, inner, *clip)) continue;
        if (paints_nothing(d, c)) continue;
        paint_child_in_phase(d, context, inner, child, surface, clip, phase, z);
    }
    d.paint_state.flex_items = outer_items;
    if (clipped) context.container->ops->pop_clip(context.container->self);
}

void paint_line_by_line(Document& d, const PaintContext& context, Point inner, RenderItemId id,
                        SurfaceHandle surface, const std::optional<Rect>& clip) {
    LineWalk w{d, {}, inner, clip, {}, 0};
    for (const LineRecord& line : render_arena::get(d.render, id).line_layout->lines)
        w.tops.push_back(line.top);
    gather_line_steps(w, id, inner);
    run_line_steps(w, context, surface);
}

void paint_box_line_by_line(Document& d, const PaintContext& context, Point origin, RenderItemId id,
                            SurfaceHandle surface, const std::optional<Rect>& clip) {
    const RenderItem& box = render_arena::get(d.render, id);
    // The box's own fragments stand for its lines: each line reaches from
    // halfway after the fragment above to halfway after its own.
    LineWalk w{d, {std::numeric_limits<float>::lowest()}, origin, clip, {}, 0};
    const std::vector<Rect>& fragments = box.line_fragments;
    for (size_t k = 1; k < fragments.size(); ++k) {
        w.tops.push_back(
            (fragment_middle(box, fragments[k - 1], 0) + fragment_middle(box, fragments[k], 0)) *
            0.5f);
    }
    LineStep step{0, LineStep::kFragment, 0, id, box.element, origin};
    for (size_t k = 0; k < fragments.size(); ++k) {
        step.fragment = static_cast<int32_t>(k);
        add_step(w, step, fragment_middle(box, fragments[k], origin.y));
    }
    Point inner{origin.x + box.pos.x, origin.y + box.pos.y};
    if (box.scroll) {
        inner.x -= box.scroll->scroll_x;
        inner.y -= box.scroll->scroll_y;
    }
    gather_line_steps(w, id, inner);
    run_line_steps(w, context, surface);
}

bool paints_fragments_by_line(const Document& d, RenderItemId id) {
    const RenderItem& item = render_arena::get(d.render, id);
    return item.box_kind == BoxKind::Inline && item.line_fragments.size() > 1 &&
           !d.paint_state.layer_owned_elements.contains(item.element);
}

void paint_children_with_ellipsis(Document& d, const PaintContext& context, Point origin,
                                  RenderItemId id, SurfaceHandle surface,
                                  const std::optional<Rect>& clip, PaintPhase phase, int32_t z) {
    paint_children(d, context, origin, id, surface, clip, phase, z);
    if (phase != PaintPhase::InlineLevel) return;
    const RenderItem& item = render_arena::get(d.render, id);
    const ElementStyle& s = d.at(item.element).style;
    if (!item.line_layout || s.font == 0) return;
    static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
    const DocumentContainer& c = *context.container;
    for (const Rect& mark : item.line_layout->ellipses) {
        c.ops->paint_text(c.self, surface, kEllipsis, s.font, s.color,
                          origin.x + item.pos.x + mark.x, origin.y + item.pos.y + mark.y,
                          mark.width, mark.height, {});
    }
}

void paint_child_in_phase(Document& d, const PaintContext& context, Point origin, RenderItemId id,
                          SurfaceHandle surface, const std::optional<Rect>& clip, PaintPhase phase,
                          int32_t z) {
    const ElementStyle& s = style_of(d, id);
    const bool is_float = floating(s);
    const bool is_positioned = positioned(s);
    // A flex or grid item is painted whole in the inline phase, as an
    // inline block is: a later item covers what an earlier one overflows.
    const bool item = d.paint_state.flex_items && !is_positioned;
    const bool is_inline = item || inline_level(s.display);
    const bool whole = item || painted_whole_inline(s.display);
    const auto recurse = [&] { paint_phase(d, context, origin, id, surface, clip, phase, z); };
    const auto own_context = [&](bool with_positioned) {
        record_painted(d, id);
        if (paint_context_by_line(d, context, origin, id, surface, clip, with_positioned)) return;
        draw(d, context, origin, id, surface, clip);
        paint_stacking_context(d, context, origin, id, surface, clip, with_positioned);
    };

    if (creates_effect_group(s)) {
        switch (phase) {
            case PaintPhase::BlockLevel:
            case PaintPhase::Floats:
            case PaintPhase::InlineLevel:
                // Painted in the z-index 0 pass of the stacking context.
                if (!is_positioned) d.paint_state.groups_waiting = true;
                return;
            case PaintPhase::Positioned:
                if (!is_positioned) {
                    if (z == 0) paint_effect_group(d, context, origin, id, surface, clip);
                    return;
                }
                if (z_order(s) != z) return;
                if (s.position == kFixed) {
                    paint_fixed(d, context, id, [&] {
                        paint_effect_group(d, context, {0, 0}, id, surface, clip);
                    });
                } else {
                    paint_effect_group(d, context, origin, id, surface, clip);
                }
                return;
        }
        return;
    }

    switch (phase) {
        case PaintPhase::BlockLevel:
            if (is_float || is_positioned) return;
            if (!is_inline) {
                record_painted(d, id);
                draw(d, context, origin, id, surface, clip);
                recurse();
            } else if (!whole) {
                recurse();
            }
            return;
        case PaintPhase::Floats:
            if (is_positioned) return;
            if (is_float) {
                own_context(false);
            } else if (!whole) {
                recurse();
            }
            return;
        case PaintPhase::InlineLevel:
            if (is_float || is_positioned) return;
            if (!is_inline) {
                recurse();
            } else if (item || atomic_inline(s.display)) {
                own_context(false);
            } else {
                record_painted(d, id);
                draw(d, context, origin, id, surface, clip);
                recurse();
            }
            return;
        case PaintPhase::Positioned:
            if (!is_positioned) {
                recurse();
                return;
            }
            if (z_order(s) != z) return;
            if (s.position != kFixed) {
                own_context(true);
                return;
            }
            record_painted(d, id);
            paint_fixed(d, context, id, [&] {
                draw(d, context, {0, 0}, id, surface, clip);
                paint_stacking_context(d, context, {0, 0}, id, surface, clip, true);
            });
            return;
    }
}

void push_overflow_clip(const Document& d, const PaintContext& context, Point origin,
                        RenderItemId id) {
    const RenderItem& item = render_arena::get(d.render, id);
    const Rect rect{origin.x + item.pos.x - item.padding.left,
                    origin.y + item.pos.y - item.padding.top,
                    item.size.width + item.padding.left + item.padding.right,
                    item.size.height + item.padding.top + item.padding.bottom};
    const Rect border = item.border_box();
    CornerRadii r = resolve_border_radii(d.at(item.element).style, border.width, border.height);
    // The padding box's corners lie inside the border.
    const auto less = [](float& radius, float border_width) {
        radius -= border_width;
        if (radius <= -1e-4f) radius = 0;
    };
    less(r.top_left_x, item.border.left);
    less(r.top_left_y, item.border.top);
    less(r.top_right_x, item.border.right);
    less(r.top_right_y, item.border.top);
    less(r.bottom_right_x, item.border.right);
    less(r.bottom_right_y, item.border.bottom);
    less(r.bottom_left_x, item.border.left);
    less(r.bottom_left_y, item.border.bottom);
    context.container->ops->push_clip(context.container->self, rect, r);
}

bool flex_or_grid_item(const Document& document, RenderItemId item) {
    const std::optional<RenderItemId> parent = render_arena::get(document.render, item).parent;
    if (!parent || !render_arena::is_live(document.render, *parent)) return false;
    const BoxKind kind = render_arena::get(document.render, *parent).box_kind;
    return kind == BoxKind::Flex || kind == BoxKind::Grid;
}

std::optional<LiftedPaint> lifted_block_paint(const Document& d, RenderItemId id) {
    if (!d.render.lifted_blocks) return std::nullopt;
    const ElementStyle& s = style_of(d, id);
    if (inline_level(s.display) || floating(s) || positioned(s) || creates_effect_group(s) ||
        !inside_inline_box(d, id))
        return std::nullopt;
    const LiftingBoxes boxes = lifting_boxes(d, render_arena::get(d.render, id).element);
    if (!boxes.outer) return std::nullopt;
    return LiftedPaint{*boxes.outer, boxes.group.has_value()};
}

namespace {

// Whether the inline box `box` paints as a split group (see SplitGroup),
// its pieces aside.
bool groups_its_pieces(const Document& d, ElementId box) {
    const ElementStyle& s = d.at(box).style;
    if (s.display != display_kw::kInline || d.paint_state.cull_to_clip) return false;
    if (!(s.opacity < 1.0f || !s.filters.empty()) || s.clip_shape != 0 || s.position == kSticky ||
        !s.transforms.empty() || s.backface_visibility != 0 || !s.backdrop_filters.empty())
        return false;
    const PaintState& state = d.paint_state;
    return !state.layered_children.contains(box) && !state.layer_owned_elements.contains(box);
}

// The inline box nearest the element among those it lies in whose pieces
// paint as one group; none past the first box that is not inline.
std::optional<ElementId> nearest_split_group(const Document& d, ElementId element) {
    for (std::optional<ElementId> at = d.at(element).parent; at; at = d.at(*at).parent) {
        if (d.at(*at).style->display != display_kw::kInline) return std::nullopt;
        if (groups_its_pieces(d, *at)) return at;
    }
    return std::nullopt;
}

// A block-level box the render tree lifts out of the inline boxes around
// it (one that stays in their flow).
bool lifted_by_inline_boxes(const ElementStyle& s) {
    return !inline_level(s.display) && s.display != display_kw::kNone && !floating(s) &&
           !positioned(s);
}

// The lifted blocks under `element` (inline) that the split group of `box`
// paints, in tree order.
void gather_split_blocks(const Document& d, ElementId element, ElementId box,
                         std::vector<RenderItemId>& out) {
    for (const ElementId child : d.at(element).children) {
        const Element& e = d.at(child);
        if (e.style->display == display_kw::kInline) {
            if (!groups_its_pieces(d, child)) gather_split_blocks(d, child, box, out);
            continue;
        }
        if (!lifted_by_inline_boxes(e.style)) continue;
        for (const RenderItemId item : e.render_items) {
            if (render_arena::is_live(d.render, item)) out.push_back(item);
        }
    }
}

// The top of an item in document coordinates, for the tree order of the
// pieces and blocks of a split group, which stand one below another.
float document_top(const Document& d, RenderItemId id) {
    const RenderItem& item = render_arena::get(d.render, id);
    const Rect r = render_tree::document_rect(d, id);
    if (item.box_kind == BoxKind::Inline && !item.line_fragments.empty())
        return r.y - item.pos.y + item.line_fragments.front().y;
    return r.y;
}

}  // namespace

std::optional<SplitGroup> split_group(const Document& d, ElementId box) {
    if (!d.render.lifted_blocks || !groups_its_pieces(d, box)) return std::nullopt;
    SplitGroup group;
    for (const RenderItemId item : d.at(box).render_items) {
        if (render_arena::is_live(d.render, item) &&
            render_arena::get(d.render, item).box_kind == BoxKind::Inline)
            group.pieces.push_back(item);
    }
    if (group.pieces.size() < 2) return std::nullopt;
    gather_split_blocks(d, box, box, group.blocks);
    for (std::vector<RenderItemId>* list : {&group.pieces, &group.blocks}) {
        platform::stable_sort(list->begin(), list->end(), [&](RenderItemId a, RenderItemId b) {
            return document_top(d, a) < document_top(d, b);
        });
    }
    return group;
}

bool painted_with_split_group(const Document& d, RenderItemId id) {
    const Element& e = d.at(render_arena::get(d.render, id).element);
    if (!lifted_by_inline_boxes(e.style) || !e.parent ||
        d.at(*e.parent).style->display != display_kw::kInline)
        return false;
    const std::optional<ElementId> box =
        nearest_split_group(d, render_arena::get(d.render, id).element);
    return box && split_group(d, *box).has_value();
}

bool has_effect_ancestor(const Document& d, RenderItemId id) {
    std::optional<RenderItemId> at = render_arena::get(d.render, id).parent;
    while (at && render_arena::is_live(d.render, *at)) {
        if (creates_effect_group(style_of(d, *at))) return true;
        at = render_arena::get(d.render, *at).parent;
    }
    return false;
}

void record_painted(Document& d, RenderItemId id) {
    if (d.paint_state.paint_order && style_of(d, id).visibility == 0)
        d.paint_state.paint_order->push_back(id);
}

}  // namespace vireolay::paint

// SVG roots inside HTML: viewport transform, picture key, drawing budget,
// and the SVG walk run directly or through the container's picture cache.

#include "vireolay/paint/svg_root.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "vireolay/base/invariant.h"
#include "vireolay/el_svg/el_svg.h"
#include "vireolay/el_svg/walk.h"
#include "vireolay/html/strings.h"
#include "vireolay/paint/box_step.h"
#include "vireolay/paint/snap.h"
#include "vireolay/render_layout/render_layout.h"

namespace vireolay::paint {
namespace {

// Drawing allowance shared by the SVG roots painted in one pass. draw_svg_root refills it when the
// pass number changes and charges each root once per pass for what its walk used.
constexpr int32_t kPassBudget = 10000;
// A subtree with more nodes than this is not keyed to the end and counts as not cacheable, which
// bounds the cost of keying.
constexpr uint32_t kMaxKeyedNodes = 4000;
constexpr std::string_view kReferenceAttributes[] = {"fill",         "stroke",     "style",
                                                     "mask",         "clip-path",  "filter",
                                                     "marker-start", "marker-mid", "marker-end"};

// The result depends on the order of the calls, so the same values mixed in another order give
// another key.
uint64_t mix(uint64_t h, uint64_t value) {
    return (h ^ value) * el_svg::kHashPrime;
}
// Mixes the bit pattern, so the slightest change in a float changes the key; nothing is rounded.
uint64_t mix_float(uint64_t h, float value) {
    return mix(h, std::bit_cast<uint32_t>(value));
}

std::string_view up_to_nul(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

// A missing attribute and an empty one look the same to the caller. The view points into the
// element's own attribute, so it must not outlive a change to it.
std::string_view attribute(const Element& e, std::string_view name) {
    const auto it = e.attributes.find(std::string(name));
    return it == e.attributes.end() ? std::string_view() : std::string_view(it->second);
}

// The references an element makes: through its computed paint values and
// written in its reference attributes.
void collect_references(const Document& document, const PaintContext& context, ElementId id,
                        std::vector<std::string>& out) {
    el_svg::paint_reference_ids(document, *context.options, id, out);
    const Element& e = document.at(id);
    for (const std::string_view name : kReferenceAttributes)
        attribute_url_references(attribute(e, name), out);
}

// Creates the SVG state and its picture on first use, replacing whatever other kind state the
// element held. The reference points inside the element and dies when that state is replaced.
SvgPicture& picture_of(Element& element) {
    SvgState* state = std::get_if<SvgState>(&element.kind_state);
    if (state == nullptr) {
        element.kind_state = SvgState{};
        state = &std::get<SvgState>(element.kind_state);
    }
    if (!state->picture) state->picture = SvgPicture{};
    return *state->picture;
}

}  // namespace

// Appends the fragment of each url(...) in the value: `url("#a") url(#b)` yields a, then b. An
// unclosed url( takes the rest of the value.
void attribute_url_references(std::string_view value, std::vector<std::string>& out) {
    for (size_t at = value.find("url("); at != std::string_view::npos;
         at = value.find("url(", at + 4)) {
        const size_t close = value.find(')', at + 4);
        const size_t hash = value.find('#', at + 4);
        // A '#' beyond the closing parenthesis belongs to later text, so this url( has no
        // fragment.
        if (hash == std::string_view::npos || (close != std::string_view::npos && hash > close))
            continue;
        std::string_view id = value.substr(
            hash + 1, close == std::string_view::npos ? std::string_view::npos : close - hash - 1);
        // The opening quote lies before the '#' and is already gone; only a closing quote or
        // spaces can trail the id.
        while (!id.empty() && (id.back() == ' ' || id.back() == '"' || id.back() == '\''))
            id.remove_suffix(1);
        out.emplace_back(id);
    }
}

// Maps view box units to the content box `c`. The view box sides are divisors and must not be
// zero, and `aspect` must already be in lower case. With `c` = (10, 20, 200, 100) and a view box
// (0, 0, 50, 50), the ratios are 4 and 2; the default takes scale 2 and centres, giving tx = 10 +
// (200 - 100) * 0.5 = 60 and ty = 20.
SvgViewport svg_viewport(const Rect& c, const std::optional<Rect>& vb, std::string_view aspect) {
    SvgViewport v;
    if (!vb) {
        v.tx = c.x;
        v.ty = c.y;
        return v;
    }
    const float rx = c.width / vb->width;
    const float ry = c.height / vb->height;
    if (aspect.size() >= 4 && aspect.find("none") != std::string_view::npos) {
        v.sx = rx;
        v.sy = ry;
        v.tx = c.x - vb->x * rx;
        v.ty = c.y - vb->y * ry;
        return v;
    }
    float s = std::min(rx, ry);
    float ax = 0.5f, ay = 0.5f;
    if (aspect.size() >= 4) {
        const auto has = [&](std::string_view w) {
            return aspect.find(w) != std::string_view::npos;
        };
        // Slice covers the box instead of fitting inside it, so the spare space below turns
        // negative: in the example above, scale 4 gives ty = 20 + (100 - 200) * 0.5 = -30.
        if (has("slice")) s = std::max(rx, ry);
        ax = has("xmin") ? 0.0f : has("xmax") ? 1.0f : 0.5f;
        ay = has("ymin") ? 0.0f : has("ymax") ? 1.0f : 0.5f;
    }
    v.sx = v.sy = s;
    v.tx = c.x + (c.width - vb->width * s) * ax - vb->x * s;
    v.ty = c.y + (c.height - vb->height * s) * ay - vb->y * s;
    return v;
}

// Hashes the subtree and then the ancestors. When `cacheable` is false the key may cover only part
// of the tree and must not be used.
SvgSubtreeKey svg_subtree_key(const Document& document, const PaintContext& context,
                              ElementId svg) {
    SvgSubtreeKey out{el_svg::kHashSeed, true};
    const StringTable& names = *context.names;
    std::set<std::string, std::less<>> defined;
    std::vector<std::string> references;
    std::vector<ElementId> stack{svg};
    uint32_t visited = 0;
    while (!stack.empty()) {
        const ElementId id = stack.back();
        stack.pop_back();
        if (++visited > kMaxKeyedNodes) return SvgSubtreeKey{out.key, false};
        const Element& e = document.at(id);
        if (el_svg::is_external_content_tag(
                html::ascii_lower(Document::tag_name(document, names, id)))) {
            return SvgSubtreeKey{out.key, false};
        }
        if (is_element_box(e.kind)) {
            const std::string_view own = attribute(e, "id");
            if (!own.empty()) defined.emplace(own);
            collect_references(document, context, id, references);
        }
        out.key = mix(out.key, el_svg::element_hash(document, names, id));
        // Pushed in reverse so that the stack pops children in document order, which the
        // order-dependent hash needs.
        for (size_t i = e.children.size(); i-- > 0;) stack.push_back(e.children[i]);
    }
    // Ancestors are mixed in too, so a change to the hash of one above the root also gives a new
    // key.
    for (std::optional<ElementId> a = document.at(svg).parent; a; a = document.at(*a).parent) {
        el_svg::paint_reference_ids(document, *context.options, *a, references);
        out.key = mix(out.key, el_svg::element_hash(document, names, *a));
    }
    // Checked only after the walk, since a reference may come before the element it names. A
    // target outside the subtree is not covered by the key, so such a picture cannot be cached.
    for (const std::string& r : references) {
        if (!defined.contains(r)) out.cacheable = false;
    }
    return out;
}

void draw_svg_root(const BoxPaint& box) {
    if (box.document.at(box.element).style->visibility == 0) draw_element_box(box);
    if (box.context.options == nullptr || box.context.names == nullptr) return;
    Document& d = box.document;
    // A paint that only collects the boxes in paint order needs no picture.
    if (d.paint_state.paint_order) return;
    const RenderItem& item = render_arena::get(d.render, box.item);
    const Rect c{box.x + item.pos.x, box.y + item.pos.y, item.size.width, item.size.height};
    // Culling comes before the clip is pushed, so this return leaves nothing to pop.
    if (is_empty_extent(c.width) || is_empty_extent(c.height) ||
        !rects_intersect(c, box.clip, false))
        return;
    Element& element = d.at(box.element);
    const std::optional<Rect> view_box = el_svg::read_view_box(d, box.element);
    const std::string aspect =
        html::ascii_lower(up_to_nul(attribute(element, "preserveaspectratio")));
    const SvgViewport v = svg_viewport(c, view_box, aspect);
    const DocumentContainer& container = *box.context.container;
    container.ops->push_clip(container.self, c, BorderRadii{});
    // The content box taken back through the viewport transform into user units: x = 10, tx = 60
    // and scale 2 give -25.
    const Rect user_clip{(c.x - v.tx) / v.sx, (c.y - v.ty) / v.sy, c.width / v.sx, c.height / v.sy};

    const uint32_t pass = d.render.pass_number;
    if (d.svg_budget_generation != pass) {
        d.svg_budget_generation = pass;
        d.svg_budget = kPassBudget;
    }
    SvgPicture& picture = picture_of(element);
    // A root drawn again in the same pass gets the amount its first drawing used, whatever other
    // roots have spent since, and is not charged again.
    const bool reused = picture.allowance_pass == pass;
    const int32_t allowance = reused ? static_cast<int32_t>(picture.allowance) : d.svg_budget;

    if (picture.subtree_pass != pass) {
        const SvgSubtreeKey subtree = svg_subtree_key(d, box.context, box.element);
        picture.subtree_key = subtree.key;
        picture.cacheable = subtree.cacheable;
        picture.subtree_pass = pass;
    }
    uint64_t key = 0;
    if (picture.cacheable) {
        const Rect vb = view_box ? *view_box : Rect{0, 0, c.width, c.height};
        key = picture.subtree_key;
        // Only the fractional part of the translation enters the key, so a move by whole pixels
        // keeps it: 12.25 and 40.25 both contribute 0.25.
        for (const float word : {c.width, c.height, vb.x, vb.y, vb.width, vb.height, v.sx, v.sy,
                                 v.tx - std::floor(v.tx), v.ty - std::floor(v.ty)}) {
            key = mix_float(key, word);
        }
        // Counts consecutive drawings with an unchanged key; a single different key starts the
        // count over.
        if (key == picture.last_key) {
            if (picture.repeats == UINT32_MAX)
                invariant_failed("paint::draw_svg_root: the repeat counter fits");
            ++picture.repeats;
        } else {
            picture.repeats = 0;
        }
        picture.last_key = key;
    }

    el_svg::SvgRootCaptures captures;
    captures.container = &container;
    captures.origin = box.surface;
    captures.root_layer = el_svg::svg_layer(1, Affine2D{v.sx, 0, 0, v.sy, v.tx, v.ty});
    captures.document = &d;
    captures.options = box.context.options;
    captures.viewport = view_box ? *view_box : Rect{0, 0, c.width, c.height};
    captures.group_cache_bounds = user_clip;
    captures.group_cache_allowed = box.context.svg_group_cache;
    // The shared budget can fall below zero, and a root drawn after that gets an allowance of
    // zero.
    captures.budget = std::max(allowance, 0);
    captures.root = box.element;
    // The callback points at a local, so the walk has to run before this function returns; `used`
    // is read back from it below.
    const DrawCallback walk{el_svg::run_svg_root, &captures, nullptr};
    // With a threshold of 1, a picture is offered to the cache once its key has repeated twice. If
    // the container declines, the same walk is drawn directly.
    const bool offer = picture.cacheable && picture.repeats >= 2u * box.context.picture_threshold;
    if (!offer || !container.ops->draw_cached(container.self, box.surface, key, c, walk)) {
        container.ops->draw_content(container.self, box.surface, key, c, walk);
    }

    if (!reused) {
        const int32_t used = std::max(captures.used, 0);
        // Looked up again: the record is not held across the walk.
        SvgPicture& after = picture_of(d.at(box.element));
        after.allowance = static_cast<uint32_t>(used);
        after.allowance_pass = pass;
        // Subtracted in 64 bits so that the range check sees the true result; as `used` is not
        // negative, only the lower bound can be crossed.
        const int64_t left = static_cast<int64_t>(d.svg_budget) - used;
        if (left < INT32_MIN) invariant_failed("paint::draw_svg_root: the budget subtraction fits");
        d.svg_budget = static_cast<int32_t>(left);
    }
    container.ops->pop_clip(container.self);
}

}  // namespace vireolay::paint

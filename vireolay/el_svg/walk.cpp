// The SVG walk: element preparation (skips, visibility, opacity and
// transform groups), use expansions, the group cache and the root closure.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>

#include "vireolay/base/invariant.h"
#include "vireolay/el_svg/walk.h"
#include "vireolay/html/strings.h"
#include "vireolay/svg_geometry/numbers.h"
#include "vireolay/svg_geometry/transform.h"
#include "platform/cstd/cstd.h"

namespace vireolay::el_svg {
namespace {

// Half the side of the square that svg_layer gives each group as bounds: the square runs from
// -100000 to 100000 on both axes, so its width and height are 2 * kPlane.
constexpr float kPlane = 100000;
// Compared with the walk depth, which grows with nested groups as well as with use expansions. A
// use at depth 8 is still expanded, one at depth 9 is not.
constexpr int32_t kMaxUseDepth = 8;
constexpr size_t kMaxCachedGroup = 4000;
// Together with kMaxCachedGroup this gives the inclusive range of node counts, 8 to 4000, for
// which try_group_cache makes an offer. The count includes the group itself and its text and space
// nodes.
constexpr size_t kMinCachedGroup = 8;
// The allowance of one run of draw_group_content. It is separate from the budget the root walk
// carries, so drawing a cached group's content takes nothing from SvgRootCaptures::budget.
constexpr int32_t kGroupBudget = 10000;
constexpr uint64_t kGroupSeed = 0x67726F7570ull;  // "group"

std::string lower_tag(const Document& document, const PatchOptions& options, ElementId element) {
    std::string tag = html::ascii_lower(Document::tag_name(document, *options.names, element));
    // The name ends at the first NUL, so the comparisons in kind_of and never_drawn see just the
    // part before it.
    if (const size_t nul = tag.find('\0'); nul != std::string::npos) tag.resize(nul);
    return tag;
}

// An attribute lower-cased and trimmed of " \\n\\r\\t\\f"; empty when absent.
std::string keyword_attribute(const Element& e, const char* name) {
    const auto it = e.attributes.find(name);
    if (it == e.attributes.end()) return {};
    return html::trim(html::ascii_lower(it->second), " \n\r\t\f");
}

bool never_drawn(std::string_view tag) {
    // Compared with lower_tag results, so each entry has to be in lower case: "clippath" matches,
    // "clipPath" never would.
    static constexpr std::string_view kTags[] = {
        "mask",   "defs",   "desc",    "title",    "style",    "filter",         "marker",
        "script", "symbol", "pattern", "metadata", "clippath", "lineargradient", "radialgradient"};
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

SvgElementKind kind_of(std::string_view tag) {
    if (tag == "svg" || tag == "a" || tag == "switch") return SvgElementKind::Container;
    if (tag == "g") return SvgElementKind::Group;
    if (tag == "text") return SvgElementKind::Text;
    if (tag == "use") return SvgElementKind::Use;
    // Any tag not named above counts as a shape, unknown ones included. build_geometry is what
    // tells real shapes from the rest, as it adds a path just for the tags it knows.
    return SvgElementKind::Shape;
}

// Whether the element declares the built-in property `name` with a value
// other than none.
bool declares(const Element& e, std::string_view name) {
    const auto it = e.declared.declarations.find(string_id::builtin_id(name));
    if (it == e.declared.declarations.end()) return false;
    const CssValue& v = it->second.value;
    if (v.tag() == css_value::kNone) return false;
    if (v.tag() == css_value::kRaw) {
        // A raw value is still a token list, so none has to be recognised by hand: it counts as
        // undeclared when it is the one token besides whitespace. " none " gives false, "none x"
        // gives true, and a list of nothing but whitespace gives false.
        std::vector<ComponentValue> raw = v.as_raw();
        const auto first = std::find_if(raw.begin(), raw.end(), [](const ComponentValue& c) {
            return c.kind != css_kind::kWhitespace;
        });
        if (first == raw.end()) return false;
        if (first->kind == css_kind::kIdent &&
            html::equals_ignoring_ascii_case(first->text, "none") &&
            std::none_of(first + 1, raw.end(),
                         [](const ComponentValue& c) { return c.kind != css_kind::kWhitespace; })) {
            return false;
        }
    }
    return true;
}

float f32_cos(float v) {
    // The cosine is taken in double and rounded once to float, as in the two helpers below.
    // Calling the float overloads instead could change the last bits of the matrices.
    return static_cast<float>(std::cos(static_cast<double>(v)));
}
float f32_sin(float v) {
    return static_cast<float>(std::sin(static_cast<double>(v)));
}
float f32_tan(float v) {
    return static_cast<float>(std::tan(static_cast<double>(v)));
}

Affine2D translation(float x, float y) {
    return {1, 0, 0, 1, x, y};
}

// The size that fill-box geometry resolves percentages against: the
// nearest svg ancestor's viewBox, else its width and height attributes.
Size svg_ancestor_size(const Document& document, const PatchOptions& options, ElementId element) {
    // The search starts at the parent, so an svg element is never its own reference. Without any
    // svg ancestor the size is zero by zero.
    for (std::optional<ElementId> at = document.at(element).parent; at;
         at = document.at(*at).parent) {
        if (lower_tag(document, options, *at) != "svg") continue;
        if (const std::optional<Rect> box = read_view_box(document, *at))
            return {box->width, box->height};
        const Element& e = document.at(*at);
        // Takes the first number of the attribute's list; a missing attribute or one without
        // numbers counts as 0.
        const auto first = [&](const char* name) {
            const auto it = e.attributes.find(name);
            if (it == e.attributes.end()) return 0.0f;
            const std::vector<float> n = parse_number_list(it->second);
            return n.empty() ? 0.0f : n.front();
        };
        return {first("width"), first("height")};
    }
    return {};
}

}  // namespace

std::optional<PathBuilder> shape_path(const Document& document, const PatchOptions& options,
                                      ElementId element) {
    const Size size = svg_ancestor_size(document, options, element);
    PathBuilder path;
    const std::string tag = lower_tag(document, options, element);
    // The last length is the normalised diagonal sqrt((w² + h²) / 2): a 300 by 400 svg gives
    // sqrt(125000), about 353.6. The returned bool is not needed, because an unknown tag and a
    // shape without geometry both leave the verbs empty.
    build_geometry(document, element, tag, size.width, size.height,
                   std::sqrt((size.width * size.width + size.height * size.height) * 0.5f), path);
    if (path.verbs.empty()) return std::nullopt;
    return path;
}

namespace {

// The matrix of the element's computed transform list about its origin.
Affine2D css_transform(const Document& document, const PatchOptions& options, ElementId element,
                       const Rect& viewport) {
    const Element& e = document.at(element);
    // The box is what percentages refer to. It stays the viewport unless fill-box is asked for and
    // the element yields a path with bounds, so a group with fill-box still resolves against the
    // viewport.
    Rect box = viewport;
    bool from_geometry = false;
    if (e.style->transform_box_fill) {
        if (const std::optional<PathBuilder> path = shape_path(document, options, element)) {
            if (const std::optional<Rect> bounds = points_bounds(path->points)) {
                box = *bounds;
                from_geometry = true;
            }
        }
    }
    // Without a declared transform-origin, the origin is the top left corner of the shape's
    // bounds, or the point 0,0 when the viewport is the box, whatever the viewport's own x and y
    // are.
    Point origin = from_geometry ? Point{box.x, box.y} : Point{0, 0};
    if (declares(e, "transform-origin")) {
        origin = {box.x + css_length::value_against(e.style->transform_origin_x, box.width),
                  box.y + css_length::value_against(e.style->transform_origin_y, box.height)};
    }
    // translate(O) × T1 × … × Tn × translate(−O): Tn applies first.
    Affine2D m = translation(-origin.x, -origin.y);
    // concat applies its first argument first, so the list is read backwards to build the product
    // above. With origin 50,50 and scale(2), the point 60,50 moves to 10,0, is scaled to 20,0 and
    // moves back to 70,50.
    for (auto it = e.style->transforms.rbegin(); it != e.style->transforms.rend(); ++it) {
        const TransformFunction& t = *it;
        Affine2D f;
        switch (t.kind) {
            case TransformFunction::kTranslate:
                f = translation(css_length::value_against(t.x, box.width),
                                css_length::value_against(t.y, box.height));
                break;
            case TransformFunction::kScale:
                f = {t.a, 0, 0, t.b, 0, 0};
                break;
            case TransformFunction::kRotate:
                f = {f32_cos(t.a), f32_sin(t.a), -f32_sin(t.a), f32_cos(t.a), 0, 0};
                break;
            // The x angle goes into the third slot, which adds a share of y to x, and the y angle
            // into the second. A t.a of 45 degrees, in radians, gives tan 1, so x grows by y.
            case TransformFunction::kSkew:
                f = {1, f32_tan(t.b), f32_tan(t.a), 1, 0, 0};
                break;
            case TransformFunction::kMatrix:
                f = {t.a, t.b, t.c, t.d, t.e, t.f};
                break;
            // A rotation about the x axis is flattened onto the plane, which leaves a scale of y
            // by the cosine: at 60 degrees heights are halved. The y axis case does the same to x.
            case TransformFunction::kRotateX:
                f = {1, 0, 0, f32_cos(t.a), 0, 0};
                break;
            case TransformFunction::kRotateY:
                f = {f32_cos(t.a), 0, 0, 1, 0, 0};
                break;
            // An unhandled kind leaves f as the identity, so it has no effect on the product.
            default:
                break;
        }
        m = concat(m, f);
    }
    return concat(m, translation(origin.x, origin.y));
}

// Does nothing without a container or its ops. pop_layer tests the same condition, so pushes and
// pops stay paired as long as state.container does not change in between.
void push_layer(SvgWalkState& state, const TransformGroup& layer) {
    if (state.container != nullptr && state.container->ops != nullptr) {
        state.container->ops->push_transform(state.container->self, layer);
    }
}

void pop_layer(SvgWalkState& state) {
    if (state.container != nullptr && state.container->ops != nullptr) {
        state.container->ops->pop_transform(state.container->self);
    }
}

// The walk's charge for a child list inside use expansions: its length /
// 256; false, with the budget emptied, when it cannot be paid.
bool charge_children(SvgLookup& lookup, size_t count) {
    if (lookup.use_depth <= 0) return true;
    // Whole division, so lists shorter than 256 cost nothing and 1000 children cost 3. The
    // elements themselves are charged one by one in walk_element.
    const int64_t cost = static_cast<int64_t>(count / 256);
    if (lookup.budget >= 0 && lookup.budget >= cost) {
        lookup.budget -= static_cast<int32_t>(cost);
        return true;
    }
    // An empty budget also makes walk_element return at once for the remaining elements of the
    // open expansions, so the rest of the expansion ends quickly.
    lookup.budget = 0;
    return false;
}

void walk_children(SvgWalkState& state, ElementId element, int32_t visibility, int32_t depth) {
    // The list is copied, so the loop stays valid even if the document's own vector changes while
    // the children are drawn.
    const std::vector<ElementId> children = state.document->at(element).children;
    if (!charge_children(state.lookup, children.size())) return;
    // Checked before depth + 1 is computed, since signed overflow is undefined.
    if (depth == INT32_MAX) invariant_failed("el_svg::walk_element: the depth fits");
    for (const ElementId child : children) walk_element(state, child, visibility, depth + 1);
}

}  // namespace

Affine2D element_transform(const Document& document, const PatchOptions& options, ElementId element,
                           const Rect& viewport) {
    const Element& e = document.at(element);
    // A declared CSS transform replaces the attribute; the two are never multiplied together.
    if (declares(e, "transform")) return css_transform(document, options, element, viewport);
    if (!is_element_box(e.kind)) return {};
    if (const auto it = e.attributes.find("transform"); it != e.attributes.end())
        return parse_transform(it->second);
    return {};
}

TransformGroup svg_layer(float opacity, const Affine2D& m) {
    TransformGroup layer;
    layer.opacity = opacity;
    layer.matrix = {m.a, m.b, m.c, m.d, m.e, m.f};
    layer.bounds = {-kPlane, -kPlane, 2 * kPlane, 2 * kPlane};
    return layer;
}

SvgPrepared prepare_element(SvgWalkState& state, ElementId element, int32_t inherited) {
    const Document& document = *state.document;
    const Element& e = document.at(element);
    SvgPrepared out;
    // All the tests that return 2 come before push_layer, so a skipped element never leaves a
    // group open. The kind is not set in those cases, and callers must look at pushed first.
    if (e.kind == ElementKind::Text || e.kind == ElementKind::Space ||
        e.style->display == display_value::kNone) {
        out.pushed = 2;
        return out;
    }
    const bool has_attributes = is_element_box(e.kind);
    if (has_attributes && keyword_attribute(e, "display") == "none") {
        out.pushed = 2;
        return out;
    }
    int32_t visibility = -1;
    if (has_attributes) {
        const std::string v = keyword_attribute(e, "visibility");
        // The attribute gives 0 or 1, and any other text gives -1, which takes the parent's value.
        // The computed style decides just when the chain of walked parents gave nothing either.
        // Under a parent with visibility="hidden", a child without the attribute gets 1, while a
        // child with "visible" gets 0 and is drawn.
        visibility = v == "visible" ? 0 : (v == "hidden" || v == "collapse") ? 1 : -1;
    }
    if (visibility == -1) visibility = inherited;
    out.visibility = visibility;
    out.hidden = visibility == -1 ? e.style->visibility != 0 : visibility == 1;

    const std::string tag = lower_tag(document, *state.options, element);
    if (never_drawn(tag)) {
        out.pushed = 2;
        return out;
    }
    float opacity = e.style->opacity;
    if (has_attributes) {
        if (const auto it = e.attributes.find("opacity"); it != e.attributes.end()) {
            const float v = cstd::strtof(it->second).value;
            // The attribute multiplies the computed opacity: 0.5 and 0.5 give 0.25. NaN is tested
            // apart because std::min and std::max, called in this order, would pass it through the
            // clamp.
            opacity *= std::isnan(v) ? 1.0f : std::max(std::min(v, 1.0f), 0.0f);
        }
    }
    const Affine2D m = element_transform(document, *state.options, element, state.viewport);
    // A group is pushed just when it changes something. walk_element also relies on this: a pushed
    // value of 0 is a condition for offering a group to the cache.
    if (opacity < 1 || m != Affine2D{}) {
        push_layer(state, svg_layer(opacity, m));
        out.pushed = 1;
    }
    out.kind = kind_of(tag);
    return out;
}

void finish_element(SvgWalkState& state, uint8_t pushed) {
    // The values 0 and 2 mean nothing was pushed, so popping for them would close a group that
    // belongs to a parent.
    if (pushed == 1) pop_layer(state);
}

void walk_element(SvgWalkState& state, ElementId element, int32_t inherited, int32_t depth) {
    const Element& e = state.document->at(element);
    if (state.lookup.use_depth > 0 && e.kind != ElementKind::Text && e.kind != ElementKind::Space) {
        // Inside a use expansion each element that is not text costs one; elsewhere the walk is
        // free. With 1 left, the budget drops to 0 and the element is still drawn, and the next
        // one returns here. This bounds nested uses, which can multiply the elements visited.
        const int32_t n = state.lookup.budget;
        state.lookup.budget = std::max(n, 1) - 1;
        if (n <= 0) return;
    }
    const SvgPrepared p = prepare_element(state, element, inherited);
    if (p.pushed == 2) return;
    switch (p.kind) {
        case SvgElementKind::Text:
            if (!p.hidden) draw_text(state, element);
            break;
        case SvgElementKind::Use:
            if (!p.hidden) expand_use(state, element, p.visibility, depth);
            break;
        case SvgElementKind::Shape:
            if (!p.hidden) draw_shape(state, element);
            break;
        case SvgElementKind::Container:
        case SvgElementKind::Group:
            // Depth 0 means a direct child of the root. Children of a cached group start at depth
            // 1, so no group inside it is offered again. When the offer fails, the group is walked
            // below.
            if (depth == 0 && p.kind == SvgElementKind::Group && state.group_cache_enabled &&
                p.pushed == 0 && try_group_cache(state, element, p.visibility)) {
                break;
            }
            // Hidden containers still walk their children: a child may be visible.
            walk_children(state, element, p.visibility, depth);
            break;
    }
    finish_element(state, p.pushed);
}

void expand_use(SvgWalkState& state, ElementId use, int32_t visibility, int32_t depth) {
    Document& document = *state.document;
    const Element& e = document.at(use);
    if (!is_element_box(e.kind)) return;
    auto reference = e.attributes.find("href");
    // The xlink form is read just when href is absent; an href that is present but empty ends the
    // expansion.
    if (reference == e.attributes.end()) reference = e.attributes.find("xlink:href");
    if (reference == e.attributes.end()) return;
    std::string_view text = reference->second;
    text = text.substr(0, text.find('\0'));
    // Just references of the form "#id" within the same document are followed.
    if (text.empty() || text[0] != '#' || !is_reference_id(text.substr(1))) return;
    if (depth > kMaxUseDepth) return;
    const std::optional<ElementId> target =
        find_by_id(state.lookup, document, *state.options, text.substr(1));
    if (!target) return;
    // Starting at the use itself, this refuses a target that is the use or contains it, which
    // would recurse. Cycles through separate subtrees pass this test and end at the depth limit or
    // with the budget, since each expansion raises the depth.
    for (std::optional<ElementId> at = use; at; at = document.at(*at).parent) {
        if (*at == *target) return;
    }
    if (state.lookup.budget <= 0) {
        state.lookup.budget = 0;
        return;
    }
    // The expansion costs one on top of the elements it draws. A use outside any other expansion
    // that targets a g with three rects costs 5: one here, one for the g and three for the rects.
    state.lookup.budget -= 1;

    const Rect& vp = state.viewport;
    const float x = svg_length_attribute(document, use, vp.width, 0, "x");
    const float y = svg_length_attribute(document, use, vp.height, 0, "y");
    Affine2D m = translation(x, y);
    const bool symbol = lower_tag(document, *state.options, *target) == "symbol";
    if (symbol) {
        const Element& t = document.at(*target);
        if (const auto box = t.attributes.find("viewbox"); box != t.attributes.end()) {
            const std::vector<float> n = parse_number_list(box->second);
            // Positive sizes are required because both are divisors below. Any other viewBox
            // leaves the plain x and y offset.
            if (n.size() == 4 && n[2] > 0 && n[3] > 0) {
                const float w = svg_length_attribute(document, use, vp.width, vp.width, "width");
                const float h = svg_length_attribute(document, use, vp.height, vp.height, "height");
                // The smaller ratio keeps the proportions, and the leftover space is split evenly.
                // For viewBox "0 0 10 20" in 100 by 100, s is min(10, 5) = 5, tx is (100 - 50) *
                // 0.5 = 25 and ty is 0.
                const float s = std::min(w / n[2], h / n[3]);
                const float tx = (w - n[2] * s) * 0.5f - n[0] * s;
                const float ty = (h - n[3] * s) * 0.5f - n[1] * s;
                // The fit applies before the offset, so x and y are not scaled by s.
                m = concat(Affine2D{s, 0, 0, s, tx, ty}, translation(x, y));
            }
        }
    }
    // Pushed even when m is the identity, so the pop at the end needs no condition. No return may
    // be added between here and that pop, or the layer, the stack entry and the use depth would
    // stay open.
    push_layer(state, svg_layer(1, m));
    state.use_stack.push_back({*target, use});
    if (state.lookup.use_depth == INT32_MAX)
        invariant_failed("el_svg::expand_use: the use depth fits");
    ++state.lookup.use_depth;
    if (symbol) {
        // A symbol is in never_drawn, so walk_element would skip it. Its children are walked
        // directly instead.
        walk_children(state, *target, visibility, depth);
    } else {
        walk_element(state, *target, visibility, depth + 1);
    }
    --state.lookup.use_depth;
    state.use_stack.pop_back();
    pop_layer(state);
}

bool try_group_cache(SvgWalkState& state, ElementId group, int32_t visibility) {
    const Document& document = *state.document;
    const StringTable& names = *state.options->names;
    uint64_t hash = kGroupSeed;
    // An explicit stack visits the subtree in document order, hence the children are pushed in
    // reverse. The order matters because each node is folded into the running hash.
    std::vector<ElementId> stack{group};
    size_t visited = 0;
    while (!stack.empty()) {
        const ElementId at = stack.back();
        stack.pop_back();
        // Stops as soon as the limit is passed, so the cost of hashing a huge group stays bounded.
        if (++visited > kMaxCachedGroup) return false;
        if (!fold_fingerprint(document, names, hash, at)) return false;
        if (is_external_content_tag(lower_tag(document, *state.options, at))) return false;
        const std::vector<ElementId>& children = document.at(at).children;
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    if (visited < kMinCachedGroup) return false;
    // The ancestors go into the key too, up to the top of the tree, so it depends on where the
    // group sits as well as on its subtree.
    for (std::optional<ElementId> at = document.at(group).parent; at;
         at = document.at(*at).parent) {
        if (!fold_fingerprint(document, names, hash, *at)) return false;
    }
    const Rect& v = state.viewport;
    const Rect& b = state.group_cache_bounds;
    for (const float word : {v.x, v.y, v.width, v.height, b.x, b.y, b.width, b.height}) {
        // The floats are hashed by their bits, so 0 and -0 give different keys though they compare
        // equal.
        hash = (hash ^ std::bit_cast<uint32_t>(word)) * kHashPrime;
    }
    if (state.container == nullptr || state.container->ops == nullptr) return false;
    // Written as a negated comparison so that NaN sizes are refused as well as zero and negative
    // ones.
    if (!(b.width > 0) || !(b.height > 0)) return false;
    // The captures live on this stack frame and hold pointers into the walk, so the container must
    // run the callback before draw_cached returns and must not keep it.
    SvgGroupCaptures captures{state.container, state.origin,   state.document,
                              state.options,   state.viewport, &state.use_stack,
                              group,           visibility,     0};
    const DrawCallback content{&draw_group_content, &captures, nullptr};
    // A group the container refuses is walked by the caller, within this
    // walk's own budget and id lookups.
    return state.container->ops->draw_cached(state.container->self, state.origin, hash, b, content);
}

void draw_group_content(void* context, void*) {
    SvgGroupCaptures& c = *static_cast<SvgGroupCaptures*>(context);
    // A new state leaves the cache switch off and starts with an empty lookup. The use stack is
    // moved in and moved back at the end, so the borrowed vector is whole again for the parent
    // walk.
    SvgWalkState state;
    state.origin = c.origin;
    state.viewport = c.viewport;
    state.document = c.document;
    state.options = c.options;
    state.container = c.container;
    state.use_stack = std::move(*c.use_stack);
    state.lookup.budget = kGroupBudget;
    const std::vector<ElementId> children = c.document->at(c.group).children;
    // c.depth is the group's own depth, so its children get the same depth as in walk_children and
    // the use depth limit falls at the same place.
    for (const ElementId child : children) walk_element(state, child, c.visibility, c.depth + 1);
    *c.use_stack = std::move(state.use_stack);
}

void draw_svg_root(SvgRootCaptures& c) {
    SvgWalkState state;
    state.origin = c.origin;
    state.container = c.container;
    // Needs state.container, so it comes after that assignment; the matching pop is the last step.
    push_layer(state, c.root_layer);
    state.viewport = c.viewport;
    // Without bounds the cache stays off, even if the paint context allows it.
    if (c.group_cache_bounds) {
        state.group_cache_bounds = *c.group_cache_bounds;
        state.group_cache_enabled = c.group_cache_allowed;
    }
    state.document = c.document;
    state.options = c.options;
    state.lookup.budget = c.budget;
    const std::vector<ElementId> children = c.document->at(c.root).children;
    // The value -1 says that no visibility attribute has been met yet.
    for (const ElementId child : children) walk_element(state, child, -1, 0);
    // Computed in 64 bits so that the subtraction cannot overflow: a budget of 1000 with 995 left
    // gives 5. c.budget itself is not changed, so running the closure again starts with the same
    // allowance.
    const int64_t used = static_cast<int64_t>(c.budget) - state.lookup.budget;
    if (used < INT32_MIN || used > INT32_MAX)
        invariant_failed("el_svg::draw_svg_root: the used budget fits");
    c.used = static_cast<int32_t>(used);
    pop_layer(state);
}

void run_svg_root(void* captures, void*) {
    // The captures must outlive the run, because the used budget is written back into them.
    draw_svg_root(*static_cast<SvgRootCaptures*>(captures));
}

}  // namespace vireolay::el_svg

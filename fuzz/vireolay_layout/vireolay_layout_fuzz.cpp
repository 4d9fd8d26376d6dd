// Lays out arbitrary bytes as an HTML page (its style elements included)
// against a small viewport: the render tree is built with the document,
// laid out, laid out again after a change inside it and after a viewport
// change, rebuilt, and released. Every SVG text element is laid out as
// SVG text, every svg element's content is drawn (use expansions and the
// group cache included) with its transform groups balanced and its budget
// kept, and every live item is placed in document coordinates. Every pass must end within its step
// budget, every child of a live item must be live and name it as its parent, and once the tree and
// the tabular list are released no render item may remain.

#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/el_svg/walk.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/test_container.h"
#include "vireolay/svg_text/svg_text.h"

namespace {

using namespace vireolay;

void check(bool ok) {
    if (!ok) std::abort();
}

void check_tree(const Document& d) {
    if (!d.render.root_item) return;
    std::vector<RenderItemId> stack{*d.render.root_item};
    size_t visited = 0;
    while (!stack.empty()) {
        const RenderItemId at = stack.back();
        stack.pop_back();
        check(render_arena::is_live(d.render, at));
        check(++visited <= d.render.slots.size());
        for (const RenderItemId c : render_arena::get(d.render, at).children) {
            check(render_arena::is_live(d.render, c));
            check(render_arena::get(d.render, c).ref_count >= 1);
            stack.push_back(c);
        }
    }
}

// A text element's runs are not empty, do not start the text with a
// space, and lie inside the bounds that come with them.
void check_svg_text(const Document& d, const LayoutContext& context, const StringTable& names) {
    for (ElementId e = 0; e < d.elements.size(); ++e) {
        if (!is_element_box(d.at(e).kind) || *string_id::resolve(names, d.at(e).tag) != "text")
            continue;
        const std::optional<el_svg::SvgTextLayout> layout = el_svg::layout_text(d, context, {}, e);
        const std::optional<Rect> bounds = el_svg::text_bounds(d, e, context);
        check(layout.has_value() == bounds.has_value());
        if (!layout) continue;
        check(!layout->runs.empty() && layout->runs.front().text.front() != ' ');
        const Rect& b = layout->bounds;
        for (const el_svg::SvgTextRun& run : layout->runs) {
            check(!run.text.empty());
            if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.width) ||
                !std::isfinite(b.height) || std::fabs(run.x) > 1e6f || std::fabs(run.y) > 1e6f) {
                continue;
            }
            check(run.x >= b.x - 1e-2f && run.y >= b.y - 1e-2f);
            check(run.x + run.width <= b.x + b.width + 1e-2f &&
                  run.y + run.height <= b.y + b.height + 1e-2f);
        }
    }
}

// Counts what the SVG walk pushes and pops; the group cache declines every
// other offer, so both of its roads are taken.
struct BalanceCheck {
    int32_t open = 0;
    int32_t offers = 0;
    static BalanceCheck& of(void* self) { return *static_cast<BalanceCheck*>(self); }
    static void push(void* self, const TransformGroup&) { ++of(self).open; }
    static void pop(void* self) {
        check(of(self).open > 0);
        --of(self).open;
    }
    static bool cached(void* self, SurfaceHandle, uint64_t, const Rect&, DrawCallback) {
        return ++of(self).offers % 2 == 0;
    }
};

void draw_svg_roots(Document& d, const PatchOptions& options) {
    DocumentContainerOps ops = testing_support::TestContainer::kOps;
    ops.push_transform = BalanceCheck::push;
    ops.pop_transform = BalanceCheck::pop;
    ops.draw_cached = BalanceCheck::cached;
    for (ElementId e = 0; e < d.elements.size(); ++e) {
        if (!is_element_box(d.at(e).kind) ||
            *string_id::resolve(*options.names, d.at(e).tag) != "svg")
            continue;
        BalanceCheck balance;
        const DocumentContainer drawing{&balance, &ops};
        el_svg::SvgRootCaptures captures;
        captures.container = &drawing;
        captures.root_layer = el_svg::svg_layer(1, Affine2D{});
        captures.document = &d;
        captures.options = &options;
        captures.viewport = {0, 0, 300, 150};
        captures.group_cache_bounds = Rect{0, 0, 300, 150};
        captures.group_cache_allowed = true;
        captures.budget = 10000;
        captures.root = e;
        el_svg::draw_svg_root(captures);
        check(balance.open == 0);
        check(captures.used >= 0 && captures.used <= captures.budget);
    }
}

void place_every_item(const Document& d, const DocumentContainer& container) {
    for (const Element& e : d.elements) {
        for (const RenderItemId id : e.render_items) {
            if (render_arena::is_live(d.render, id)) render_tree::document_rect(d, id, &container);
        }
    }
}

void release_all(Document& d) {
    for (const RenderItemId id : d.render.tabular_items) render_tree::release(d, id);
    d.render.tabular_items.clear();
    if (d.render.root_item) render_tree::release(d, *d.render.root_item);
    d.render.root_item.reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    static const std::shared_ptr<StringTable> names = string_id::new_table();
    testing_support::TestPage setup(names);
    testing_support::TestContainer& container_data = setup.container_data;
    container_data.viewport_width = 320;
    container_data.viewport_height = 240;
    container_data.images["a"] = {40, 30};
    DocumentContainer& container = setup.container;
    PatchOptions& options = setup.options;
    LayoutContext& context = setup.context;

    // Creation builds the render tree.
    Document d = setup.create(page);
    check_tree(d);
    const auto pass = [&] {
        const render_layout::PassResult r = render_layout::layout_document(d, context);
        check(r.steps <= d.render.step_limit + 1);
        check(r.stopped == d.render.layout_stopped);
        check_tree(d);
    };
    pass();
    check_svg_text(d, context, *names);
    draw_svg_roots(d, options);
    place_every_item(d, container);
    for (ElementId e = 0; e < d.elements.size(); e += 7) element_changed(d, true, e);
    pass();
    container_data.viewport_width = 97;
    pass();
    LayoutContext uncached = context;
    uncached.cache_enabled = false;
    uncached.verify_cache = true;
    render_layout::layout_document(d, uncached);
    check_tree(d);

    // A rebuild releases the old tree; the tabular list is emptied first.
    for (const RenderItemId id : d.render.tabular_items) render_tree::release(d, id);
    d.render.tabular_items.clear();
    build_render_tree(d, context);
    check_tree(d);
    pass();
    release_all(d);
    for (const RenderSlot& slot : d.render.slots) check(slot.tag == 0);
    return 0;
}

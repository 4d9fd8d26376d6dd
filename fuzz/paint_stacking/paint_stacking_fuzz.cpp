// Lays out arbitrary bytes as an HTML page (its style elements included)
// and paints it in stacking order, whole and culled to a small clip,
// through a container that only counts. Every clip, clip path, group and
// filter group the walk opens must be closed again in nesting order,
// suspended clips must be resumed, the recorded paint order must name only
// live items, and a culled paint may not paint more boxes than the whole.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/paint/stacking.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/test_container.h"

namespace {

using namespace vireolay;

void check(bool ok) {
    if (!ok) std::abort();
}

// What is open at the container: 'c' clip, 't' group, 's' suspended clips.
std::vector<char>* g_open = nullptr;

void open(char kind) {
    g_open->push_back(kind);
}
void close(char kind) {
    check(!g_open->empty() && g_open->back() == kind);
    g_open->pop_back();
}

constexpr DocumentContainerOps kOps = [] {
    DocumentContainerOps ops = testing_support::TestContainer::kOps;
    ops.push_clip = [](void*, const Rect&, const CornerRadii&) { open('c'); };
    ops.push_clip_path = [](void*, const ShapePath&) { open('c'); };
    ops.pop_clip = [](void*) { close('c'); };
    ops.suspend_clips = [](void*) { open('s'); };
    ops.resume_clips = [](void*) { close('s'); };
    ops.push_transform = [](void*, const TransformGroup&) { open('t'); };
    ops.pop_transform = [](void*) { close('t'); };
    ops.draw_with_filters = [](void*, const FilterArgs&, DrawCallback content) {
        open('f');
        content();
        close('f');
    };
    return ops;
}();

size_t paint_page(Document& d, const paint::PaintContext& context,
                  const std::optional<Rect>& clip) {
    std::vector<char> open_now;
    g_open = &open_now;
    d.paint_state.paint_order.emplace();
    const RenderItemId root = *d.render.root_item;
    paint::record_painted(d, root);
    paint::draw_element(d, context, 0, 0, render_arena::get(d.render, root).element,
                        SurfaceHandle{}, clip, root);
    paint::paint_stacking_context(d, context, {0, 0}, root, SurfaceHandle{}, clip, true);
    check(open_now.empty());
    for (const RenderItemId id : *d.paint_state.paint_order)
        check(render_arena::is_live(d.render, id));
    const size_t painted = d.paint_state.paint_order->size();
    d.paint_state.paint_order.reset();
    g_open = nullptr;
    return painted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    static const std::shared_ptr<StringTable> names = string_id::new_table();
    testing_support::TestPage setup(names, &kOps);
    setup.container_data.viewport_width = 320;
    setup.container_data.viewport_height = 240;
    setup.container_data.images["a"] = {40, 30};

    Document d = setup.create(page);
    render_layout::layout_document(d, setup.context);
    if (!d.render.root_item) return 0;

    paint::PaintContext pc;
    pc.container = &setup.container;
    pc.names = names.get();
    const size_t whole = paint_page(d, pc, std::nullopt);
    d.paint_state.cull_to_clip = true;
    pc.cull_through_transforms = 1;
    check(paint_page(d, pc, Rect{40, 30, 60, 50}) <= whole);
    return 0;
}

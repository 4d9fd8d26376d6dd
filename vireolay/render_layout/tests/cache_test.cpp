#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "vireolay/base/cancel.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

LayoutConstraints viewport_constraints() {
    LayoutConstraints c;
    c.width = {400, SizeValue::kLength};
    c.height = {300, SizeValue::kLength};
    return c;
}

std::string blocks(int n) {
    std::string html;
    for (int i = 0; i < n; ++i) html += "<div style='height:1px'></div>";
    return html;
}

TEST_F(LayoutTest, StepBudgetStopsTheCallPastTheLimitForGood) {
    Document d = build(blocks(5));
    RenderTree& tree = d.render;
    tree.step_limit = 3;
    tree.step_count = 0;
    render_layout::layout_pass(d, context);
    EXPECT_TRUE(tree.layout_stopped);
    EXPECT_EQ(tree.step_count, 4u);  // the limit and the call that found it spent
    const uint64_t misses = tree.cache_misses;
    // Later calls return at once and count no step; the last block was never
    // reached.
    const RenderItemId root = *tree.root_item;
    const RenderItemId body = render_arena::get(tree, root).children.back();
    const RenderItemId last = render_arena::get(tree, body).children.back();
    LayoutConstraints c = viewport_constraints();
    c.flags = layout_flags::kWidthImposed;
    const LayoutResult r = render_layout::layout(d, {0, 0}, context, last, c, nullptr, 0);
    EXPECT_EQ(r.preferred, 0);
    EXPECT_EQ(render_arena::get(tree, last).size.width, 0);
    EXPECT_EQ(tree.step_count, 4u);
    EXPECT_EQ(tree.cache_misses, misses + 1);
    // A later pass lays out nothing; the document stays usable.
    const render_layout::PassResult again = render_layout::layout_document(d, context);
    EXPECT_TRUE(again.stopped);
    EXPECT_EQ(again.diagnostic(), "Layout limit exceeded");
    EXPECT_EQ(again.steps, 0u);
    EXPECT_TRUE(render_arena::is_live(tree, root));
}

std::string floats(int n) {
    std::string html = "<div style='width:360px'>";
    for (int i = 0; i < n; ++i)
        html +=
            "<div id=f" + std::to_string(i) + " style='float:left;width:10px;height:10px'></div>";
    return html + "</div>";
}

// Placing a float looks at every float before it (for the highest top it
// may take) and at every float again for each position it tries: that work
// is paid from the pass's step budget. A few hundred floats fit and land
// where they land without a budget; many thousands stop the layout as a box
// past the budget does (they once kept a renderer busy for most of a
// minute).
TEST_F(LayoutTest, FloatPlacementIsPaidFromTheStepBudget) {
    Document budgeted = build(floats(300));
    Document free = build(floats(300));
    EXPECT_FALSE(render_layout::layout_document(budgeted, context).stopped);
    free.render.step_limit = 0;
    free.render.step_count = 0;
    EXPECT_FALSE(render_layout::layout_pass(free, context).stopped);
    for (const int i : {0, 35, 36, 299}) {
        const std::string id = "f" + std::to_string(i);
        const RenderItem& a = render_arena::get(budgeted.render, item_of(budgeted, id));
        const RenderItem& b = render_arena::get(free.render, item_of(free, id));
        EXPECT_EQ(a.pos.x, b.pos.x) << id;
        EXPECT_EQ(a.pos.y, b.pos.y) << id;
    }
    EXPECT_EQ(render_arena::get(budgeted.render, item_of(budgeted, "f36")).pos.y,
              render_arena::get(budgeted.render, item_of(budgeted, "f0")).pos.y + 10);

    Document many = build(floats(20000));
    const render_layout::PassResult pass = render_layout::layout_document(many, context);
    EXPECT_TRUE(pass.stopped);
    EXPECT_EQ(pass.diagnostic(), "Layout limit exceeded");
    EXPECT_EQ(many.render.step_count, many.render.step_limit + 1);
}

TEST_F(LayoutTest, DocumentBudgetFollowsTheNodeCount) {
    Document d = build(blocks(3));
    render_layout::PassResult pass = render_layout::layout_document(d, context);
    EXPECT_FALSE(pass.stopped);
    EXPECT_EQ(pass.diagnostic(), "");
    EXPECT_EQ(d.render.step_limit, kLayoutStepBase + kLayoutStepsPerNode * d.elements.size());
    EXPECT_GT(pass.steps, 0u);
    d.render.step_limit = 0;  // no limit at all
    d.render.step_count = 0;
    d.render.layout_generation += 1;
    EXPECT_FALSE(render_layout::layout_pass(d, context).stopped);
}

TEST_F(LayoutTest, CacheHitsForEqualConstraintsAndMovesWithTheOrigin) {
    Document d =
        build("<div id=a style='overflow:hidden;height:7px'><div style='height:3px'></div></div>");
    render_layout::layout_document(d, context);
    const RenderItemId a = item_of(d, "a");
    LayoutConstraints c = viewport_constraints();
    const uint64_t steps = d.render.step_count;
    // The box and its child, which shares its formatting context.
    const LayoutResult first = render_layout::layout(d, {0, 0}, context, a, c, nullptr, 0);
    EXPECT_EQ(d.render.step_count, steps + 2);
    const LayoutResult second = render_layout::layout(d, {0, 0}, context, a, c, nullptr, 0);
    EXPECT_EQ(d.render.step_count, steps + 2);
    EXPECT_EQ(first.preferred, second.preferred);
    render_layout::layout(d, {0.00005f, 0}, context, a, c, nullptr, 0);
    EXPECT_FLOAT_EQ(render_arena::get(d.render, a).pos.x, 0);
    render_layout::layout(d, {0.5f, 2}, context, a, c, nullptr, 0);
    EXPECT_FLOAT_EQ(render_arena::get(d.render, a).pos.x, 0.5f);
    EXPECT_FLOAT_EQ(render_arena::get(d.render, a).pos.y, 2);
    EXPECT_EQ(d.render.step_count, steps + 2);
    EXPECT_GE(d.render.cache_hits, 3u);
}

TEST_F(LayoutTest, AbsoluteAndSharedContextItemsAreNeverCached) {
    Document d = build(
        "<div id=p style='position:absolute'></div><div id=b></div><div id=h "
        "style='overflow:hidden'></div>");
    render_layout::layout_document(d, context);
    EXPECT_FALSE(render_layout::is_cacheable(d, true, item_of(d, "p"), false));
    EXPECT_FALSE(render_layout::is_cacheable(d, true, item_of(d, "b"), true));
    EXPECT_TRUE(render_layout::is_cacheable(d, true, item_of(d, "b"), false));
    EXPECT_TRUE(render_layout::is_cacheable(d, true, item_of(d, "h"), true));
    EXPECT_FALSE(render_layout::is_cacheable(d, false, item_of(d, "h"), true));
}

TEST_F(LayoutTest, VerifyingTheCacheLaysOutAgain) {
    Document d = build("<div id=a style='overflow:hidden;height:7px'></div>");
    render_layout::layout_document(d, context);
    const RenderItemId a = item_of(d, "a");
    render_layout::layout(d, {0, 0}, context, a, viewport_constraints(), nullptr, 0);
    LayoutContext verifying = context;
    verifying.verify_cache = true;
    const uint64_t steps = d.render.step_count;
    render_layout::layout(d, {0, 0}, verifying, a, viewport_constraints(), nullptr, 0);
    EXPECT_EQ(d.render.step_count, steps + 1);
    EXPECT_EQ(d.render.cache_mismatches, 0u);
}

TEST_F(LayoutTest, ViewportChangeInvalidatesEveryCache) {
    Document d = build("<div id=a style='overflow:hidden;width:50%'></div>");
    render_layout::layout_document(d, context);
    EXPECT_FLOAT_EQ(border_box(d, "a").width, 200);
    container_data.viewport_width = 300;
    render_layout::layout_document(d, context);
    EXPECT_FLOAT_EQ(border_box(d, "a").width, 150);
}

TEST_F(LayoutTest, BlockChildLaysOutInItsParentsContextUnlessItStartsItsOwn) {
    Document d = build(
        "<div id=o><div id=b></div><div id=h style='overflow:hidden'></div><div id=r "
        "style='display:flow-root'></div>"
        "</div>");
    render_layout::layout_document(d, context);
    FormattingContext fc;
    fc.origin_x = 3;
    fc.origin_y = 4;
    LayoutConstraints c = viewport_constraints();
    render_layout::layout(d, {0, 0}, context, item_of(d, "b"), c, &fc, 0);
    EXPECT_FLOAT_EQ(fc.origin_x, 3);
    EXPECT_FLOAT_EQ(fc.origin_y, 4);
    EXPECT_TRUE(establishes_formatting_context(d, by_id(d, "h")));
    EXPECT_TRUE(establishes_formatting_context(d, by_id(d, "r")));
    EXPECT_FALSE(establishes_formatting_context(d, by_id(d, "b")));
}

TEST_F(LayoutTest, FixedSizeFlexShortcutAndItsSubtreeCap) {
    const std::string small =
        "<div id=f style='display:flex;width:100px;height:50px;margin:0;padding:0'>" + blocks(3) +
        "</div>";
    const std::string big =
        "<div id=f style='display:flex;width:100px;height:50px'>" + blocks(300) + "</div>";
    for (const bool large : {false, true}) {
        Document d = build(large ? big : small);
        render_layout::layout_document(d, context);
        const RenderItemId f = item_of(d, "f");
        LayoutConstraints c = viewport_constraints();
        render_layout::layout(d, {0, 0}, context, f, c, nullptr, 0);
        const uint64_t steps = d.render.step_count;
        c.width.value = 350;  // a new available width; the box's own size cannot follow it
        render_layout::layout(d, {0, 0}, context, f, c, nullptr, 0);
        // The big subtree is laid out again (its items with it); the small
        // box keeps its size without a step.
        if (large) {
            EXPECT_GT(d.render.step_count, steps) << "300 descendants";
        } else {
            EXPECT_EQ(d.render.step_count, steps) << "3 descendants";
        }
        if (!large) {
            EXPECT_EQ(render_arena::get(d.render, f).size_independent, 1);
        }
    }
}

// Re-running layout after an unrelated change lays out only the marked
// subtree: the change stops at a size-contained box with its own
// formatting context, which is laid out again in place.
TEST_F(LayoutTest, RelayoutTouchesOnlyTheMarkedSubtree) {
    Document d = build(
        "<div id=r style='contain:size;overflow:hidden;height:40px'>"
        "<div id=x style='height:10px'></div><div style='height:10px'></div></div>" +
        blocks(50));
    render_layout::layout_document(d, context);
    const uint64_t full = d.render.step_count;
    EXPECT_GT(full, 50u);
    const Rect before = border_box(d, "x");
    Document::set_attribute(d, *names, by_id(d, "x"), "title", "changed");
    element_changed(d, true, by_id(d, "x"));
    EXPECT_EQ(d.render.relayout_queue.size(), 1u);
    const render_layout::PassResult pass = render_layout::layout_document(d, context);
    EXPECT_EQ(pass.steps, 3u);  // the relayout root and its two children
    const Rect after = border_box(d, "x");
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_FLOAT_EQ(after.height, before.height);

    // Without the cache the same change marks every ancestor.
    LayoutContext uncached = context;
    uncached.cache_enabled = false;
    element_changed(d, false, by_id(d, "x"));
    EXPECT_TRUE(d.render.relayout_queue.empty());
    EXPECT_EQ(render_layout::layout_document(d, uncached).steps, full);
}

TEST_F(LayoutTest, MeasuringUsesTwoEntriesAlternately) {
    Document d = build("<div id=a style='overflow:hidden'><div style='height:3px'></div></div>");
    render_layout::layout_document(d, context);
    const RenderItemId a = item_of(d, "a");
    LayoutConstraints c = viewport_constraints();
    c.flags = layout_flags::kMeasuring;
    const auto steps = [&] { return d.render.step_count; };
    uint64_t s0 = steps();
    float height = 0;
    render_layout::measure(d, context, a, c, nullptr, &height);
    EXPECT_EQ(steps(), s0 + 2);  // the box and its child
    EXPECT_FLOAT_EQ(height, 3);
    render_layout::measure(d, context, a, c, nullptr, nullptr);
    EXPECT_EQ(steps(), s0 + 2);
    LayoutConstraints c2 = c;
    c2.width.value = 100;
    LayoutConstraints c3 = c;
    c3.width.value = 50;
    render_layout::measure(d, context, a, c2, nullptr, nullptr);
    render_layout::measure(d, context, a, c3, nullptr, nullptr);  // evicts the first entry
    s0 = steps();
    render_layout::measure(d, context, a, c3, nullptr, nullptr);
    render_layout::measure(d, context, a, c2, nullptr, nullptr);
    EXPECT_EQ(steps(), s0);
    LayoutContext verifying = context;
    verifying.verify_cache = true;
    render_layout::measure(d, verifying, a, c2, nullptr, nullptr);
    EXPECT_EQ(steps(), s0 + 2);
}

TEST_F(LayoutTest, TextShortcutMeasuresTheWidestCluster) {
    Document d = build(
        "<p id=p style='word-break:break-all;font-size:20px'>abc def</p>"
        "<p id=h style='word-break:break-all;font-size:20px;overflow:hidden;padding:0 3px'>abc</p>"
        "<p id=n style='word-break:break-all;white-space:nowrap'>abc</p>");
    render_layout::layout_document(d, context);
    LayoutConstraints c;
    c.flags = layout_flags::kMeasuring;
    c.width = {0, SizeValue::kLength};
    const uint64_t steps = d.render.step_count;
    LayoutResult r =
        render_layout::measure_with_text_shortcut(d, context, item_of(d, "p"), c, nullptr);
    EXPECT_FLOAT_EQ(r.preferred, 10);
    EXPECT_FLOAT_EQ(r.minimum, 10);
    r = render_layout::measure_with_text_shortcut(d, context, item_of(d, "h"), c, nullptr);
    EXPECT_FLOAT_EQ(r.preferred, 16);
    EXPECT_FLOAT_EQ(r.minimum, 6);
    EXPECT_EQ(d.render.step_count, steps);
    render_layout::measure_with_text_shortcut(d, context, item_of(d, "n"), c, nullptr);
    EXPECT_EQ(d.render.step_count, steps + 1);  // nowrap falls back to a layout
}

}  // namespace
}  // namespace vireolay

namespace vireolay {
namespace {

// A float layout that records every float on the right, laid out where it
// stands, with the offset it is to be given.
LayoutResult record_right_float(Document& document, const LayoutContext& context, RenderItemId,
                                RenderItemId item, const LayoutConstraints& constraints,
                                FormattingContext& fc, float y) {
    render_layout::layout(document, {0, y}, context, item, constraints, &fc, 0);
    FloatBox f;
    f.item = item;
    f.side = 2;
    fc.float_offsets.emplace_back(
        item, render_layout::offset_in_flow(document, item, constraints.content_width.value,
                                            render_layout::height_base(constraints)));
    fc.right_floats.push_back(f);
    return {};
}

// Right floats keep their relative offsets, as left floats do.
TEST_F(LayoutTest, RightFloatsKeepTheirRelativeOffsets) {
    ContentHooks& hooks = content_hooks();
    const ContentHooks saved = hooks;
    hooks.layout_float = record_right_float;
    Document d = build(
        "<div id=o style='overflow:hidden;width:200px'><div style='height:1px'></div>"
        "<div id=f "
        "style='float:right;position:relative;left:10px;top:4px;width:20px;height:5px'></div></"
        "div>");
    render_layout::layout_document(d, context);
    hooks = saved;
    const RenderItem& f = render_arena::get(d.render, item_of(d, "f"));
    EXPECT_FLOAT_EQ(f.pos.x, 10);
    EXPECT_FLOAT_EQ(f.pos.y, 1 + 4);
}

}  // namespace
}  // namespace vireolay

namespace vireolay {
namespace {

// A pass stops once the flag of the thread's open cancel scope is set,
// floats or not, even without a step limit; the same pages lay out in full
// with the flag clear, and a scope gives the thread's earlier flag back.
TEST_F(LayoutTest, ACancelScopeStopsThePassesOfItsThread) {
    for (const std::string& html : {blocks(200), floats(300)}) {
        std::atomic<bool> flag{false};
        const CancelScope scope(&flag);
        Document whole = build(html);
        whole.render.step_limit = 0;
        EXPECT_FALSE(render_layout::layout_pass(whole, context).stopped);
        // Built before the flag is set: a cancelled build makes no boxes.
        Document cut = build(html);
        cut.render.step_limit = 0;
        flag = true;
        EXPECT_TRUE(render_layout::layout_pass(cut, context).stopped);
        EXPECT_LT(cut.render.step_count, whole.render.step_count);
        {
            const CancelScope inner(nullptr);
            EXPECT_FALSE(work_cancelled());
        }
        EXPECT_TRUE(work_cancelled());
    }
    EXPECT_FALSE(work_cancelled());
}

// The thread's own flag (set by the work itself, as a refused build does)
// stops the passes as the other flag does, and only while its scope is open.
TEST_F(LayoutTest, AScopesOwnFlagStopsItsPassesToo) {
    std::atomic<bool> flag{false};
    uint8_t own = 0;
    {
        const CancelScope scope(&flag, &own);
        EXPECT_FALSE(work_cancelled());
        Document cut = build(blocks(200));
        cut.render.step_limit = 0;
        own = 1;
        EXPECT_TRUE(work_cancelled());
        EXPECT_TRUE(render_layout::layout_pass(cut, context).stopped);
        {
            const CancelScope inner(&flag);
            EXPECT_FALSE(work_cancelled());
        }
        own = 0;
        flag = true;
        EXPECT_TRUE(work_cancelled());
        flag = false;
        EXPECT_FALSE(work_cancelled());
        own = 1;
    }
    EXPECT_FALSE(work_cancelled());
}

}  // namespace
}  // namespace vireolay

/*
 * Drives the effect operations of a DrawingContainer, namely clips, transforms, shadows, filters
 * and SVG shapes, and checks the display records they append. Each test calls through the handle,
 * takes the list, and where it matters also reads the clip and transform stacks, which the
 * container keeps beside the records. Two switches change the outcome: reduce_paint leaves out or
 * simplifies costly effects, while drawing_suppressed stops the operations from appending records
 * or touching the stacks. Callbacks passed to the filter operation still run under either switch.
 */
#include <gtest/gtest.h>

#include "widget/document/drawing_container.h"

namespace {

using document::DisplayRecord;
using document::DisplayRecordKind;
using document::DrawingContainer;
using document::Rgba;
using vireolay::FilterArg;
using vireolay::FilterArgs;
using vireolay::Rect;
using vireolay::ShapePath;
using vireolay::TransformGroup;
using vireolay::WebColor;
using Kind = DisplayRecordKind;

std::vector<Kind> effects_kinds(const std::vector<DisplayRecord>& list) {
    std::vector<Kind> out;
    for (const auto& r : list) out.push_back(r.kind);
    return out;
}

// Lists the four corners as x, y pairs starting at (x, y): square(5, 6, 10) spans 5 to 15 across
// and 6 to 16 down.
ShapePath square(float x, float y, float size) {
    ShapePath p;
    p.verbs = {0, 1, 1, 1, 4};
    p.points = {x, y, x + size, y, x + size, y + size, x, y + size};
    return p;
}

class Effects : public ::testing::Test {
  protected:
    DrawingContainer container;
    // Must stay below container, since members are initialised in the order they are declared and
    // this one calls handle() on it.
    vireolay::DocumentContainer h = container.handle();

    // Gives the x of each open clip, outermost first. The tests give their clips different x
    // values, so this list identifies them.
    std::vector<float> clip_xs() {
        std::vector<float> out;
        for (const auto& r : container.display.borrow()->clip_stack) out.push_back(r.rect.x);
        return out;
    }
};

TEST_F(Effects, PopClipWithoutAClipStillAppends) {
    // The record is appended even though the clip stack is empty, so pops in the list follow the
    // calls made and not the depth of the stack.
    h.ops->pop_clip(h.self);
    EXPECT_EQ(effects_kinds(container.take_list()), (std::vector<Kind>{Kind::PopClip}));
}

TEST_F(Effects, SuspendedClipsOpenAgainInTheirOrder) {
    for (float x : {1.0f, 2.0f, 3.0f}) h.ops->push_clip(h.self, Rect{x, 0, 10, 10}, {});
    container.take_list();
    // Closes every open clip with a PopClip of its own and sets the stack aside, leaving an empty
    // one for the content that follows.
    h.ops->suspend_clips(h.self);
    EXPECT_EQ(effects_kinds(container.take_list()),
              (std::vector<Kind>{Kind::PopClip, Kind::PopClip, Kind::PopClip}));
    EXPECT_TRUE(clip_xs().empty());

    h.ops->push_clip(h.self, Rect{9, 0, 10, 10}, {});
    h.ops->resume_clips(h.self);
    const auto list = container.take_list();
    // The clip opened during the suspension is closed first, by the PopClip at index 1. Then the
    // kept clips are pushed oldest first, which restores the nesting 1, 2, 3; another order would
    // pair later pops with the wrong clips.
    ASSERT_EQ(effects_kinds(list), (std::vector<Kind>{Kind::PushClip, Kind::PopClip, Kind::PushClip,
                                                      Kind::PushClip, Kind::PushClip}));
    EXPECT_EQ(list[2].rect.x, 1);
    EXPECT_EQ(list[4].rect.x, 3);
    EXPECT_EQ(clip_xs(), (std::vector<float>{1, 2, 3}));

    h.ops->resume_clips(h.self);  // nothing kept any more
    EXPECT_TRUE(container.take_list().empty());
}

TEST_F(Effects, NestedSuspensionsResumeNewestFirst) {
    h.ops->push_clip(h.self, Rect{1, 0, 1, 1}, {});
    h.ops->suspend_clips(h.self);
    h.ops->push_clip(h.self, Rect{2, 0, 1, 1}, {});
    h.ops->suspend_clips(h.self);
    // Suspensions are themselves a stack. The first resume brings back the set holding clip 2; the
    // second closes clip 2 and brings back clip 1.
    h.ops->resume_clips(h.self);
    EXPECT_EQ(clip_xs(), (std::vector<float>{2}));
    h.ops->resume_clips(h.self);
    EXPECT_EQ(clip_xs(), (std::vector<float>{1}));
}

TEST_F(Effects, ClipPathsCarryTheirShapeAndBounds) {
    ShapePath path = square(5, 6, 10);
    path.fill_rule = 1;
    h.ops->push_clip_path(h.self, path);
    // A path without points still makes a record, with an all-zero box, so the pop that follows
    // has a clip to match.
    h.ops->push_clip_path(h.self, ShapePath{});
    auto list = container.take_list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].rect.x, 5);
    EXPECT_EQ(list[0].rect.height, 10);
    ASSERT_NE(list[0].shape, nullptr);
    EXPECT_EQ(list[0].shape->fill_rule, 1);
    EXPECT_EQ(list[0].shape->verbs, path.verbs);
    EXPECT_EQ(list[1].rect.width, 0);
    EXPECT_EQ(list[1].rect.x, 0);
    // The clip stack shares the record's shape.
    EXPECT_EQ(container.display.borrow()->clip_stack[0].shape.get(), list[0].shape.get());
}

TEST_F(Effects, PointInPathUsesTheFillRule) {
    ShapePath outer = square(0, 0, 10);
    const ShapePath inner = square(2, 2, 6);
    outer.verbs.insert(outer.verbs.end(), inner.verbs.begin(), inner.verbs.end());
    outer.points.insert(outer.points.end(), inner.points.begin(), inner.points.end());
    container.drawing_suppressed = 1;  // hit tests ignore it
    // Both squares run the same way round, so (5, 5) is wound twice and counts as inside under the
    // default rule. With fill_rule 1 the two crossings cancel and it falls outside. (1, 5) is
    // within the outer square alone and stays inside; (11, 5) is beyond both.
    EXPECT_TRUE(h.ops->point_in_path(h.self, outer, 5, 5));
    outer.fill_rule = 1;
    EXPECT_FALSE(h.ops->point_in_path(h.self, outer, 5, 5));
    EXPECT_TRUE(h.ops->point_in_path(h.self, outer, 1, 5));
    EXPECT_FALSE(h.ops->point_in_path(h.self, outer, 11, 5));
}

// The bounds are fixed so that a test can recognise them in the record's rect, as with the width
// of 3.
TransformGroup group(std::array<float, 6> m, float opacity = 1, bool backface_hidden = false) {
    TransformGroup g;
    g.matrix = m;
    g.opacity = opacity;
    g.backface_hidden = backface_hidden ? 1 : 0;
    g.bounds = {1, 2, 3, 4};
    return g;
}

TEST_F(Effects, TransformsComposeForTheBackFaceTest) {
    h.ops->push_transform(h.self, group({-1, 0, 0, 1, 10, 0}, 1, true));
    h.ops->push_transform(h.self,
                          group({-1, 0, 0, 1, 0, 0}, 1, true));  // mirrored twice: front again
    h.ops->push_transform(h.self, group({2, 0, 0, 3, 5, 7}, 1, false));
    auto list = container.take_list();
    ASSERT_EQ(list.size(), 3u);
    // The first matrix mirrors x, so the group shows its back and is hidden. The second mirrors
    // again, and -1 * -1 = 1 turns it to the front, which shows that the test uses the composed
    // matrix and not the local one.
    EXPECT_EQ(list[0].hidden, 1);
    EXPECT_EQ(list[1].hidden, 0);
    EXPECT_EQ(list[1].transform, (document::Matrix{-1, 0, 0, 1, 0, 0}));  // the local matrix
    EXPECT_EQ(list[0].rect.width, 3);
    {
        // The scope ends this shared borrow before the next push_transform, which has to change
        // the same state.
        const auto state = container.display.borrow();
        ASSERT_EQ(state->transform_stack.size(), 3u);
        // The two mirrors compose to a shift of 10 in x, since -(-x) + 10 = x + 10. Applying that
        // after the third matrix gives 2x + 5 + 10, hence the 15, while y keeps its scale of 3 and
        // offset of 7.
        EXPECT_EQ(state->transform_stack[2], (document::Matrix{2, 0, 0, 3, 15, 7}));
    }
    // Composed with the groups above, this one faces away, but it does not ask for its back to be
    // hidden and so stays visible.
    h.ops->push_transform(h.self, group({-1, 0, 0, 1, 0, 0}, 1, false));
    EXPECT_EQ(container.take_list()[0].hidden, 0);
    // Four groups are open, and the fifth pop finds the stack empty. It still appends its record,
    // as pop_clip does.
    for (int i = 0; i < 5; ++i) h.ops->pop_transform(h.self);
    EXPECT_EQ(container.take_list().size(), 5u);
    EXPECT_TRUE(container.display.borrow()->transform_stack.empty());
}

TEST_F(Effects, PaintReducedKeepsOnlyListedOpacity) {
    container.kept_opacity.borrow_mut()->insert(7);
    TransformGroup listed = group(document::kIdentity, 0.5f);
    listed.has_id = 1;
    listed.id = 7;
    TransformGroup other = listed;
    other.id = 8;
    const TransformGroup gone = group(document::kIdentity, 0);

    h.ops->push_transform(h.self, other);
    EXPECT_EQ(container.take_list()[0].opacity, 0.5f);  // not reduced yet

    container.reduce_paint();
    h.ops->push_transform(h.self, listed);
    h.ops->push_transform(h.self, other);
    h.ops->push_transform(h.self, gone);
    const auto list = container.take_list();
    EXPECT_EQ(list[0].opacity, 0.5f);
    // With paint reduced, partial opacity survives only for ids in kept_opacity; the others are
    // drawn opaque. An opacity of 0 must stay 0 and hidden, because rounding it up to 1 would
    // reveal content meant to be invisible.
    EXPECT_EQ(list[1].opacity, 1);
    EXPECT_EQ(list[2].opacity, 0);
    EXPECT_EQ(list[2].hidden, 1);
}

TEST_F(Effects, BoxShadows) {
    vireolay::BoxShadowPaint shadow{1, 2, 2, 4, WebColor::rgba(5, 6, 7, 8), 1};
    const vireolay::CornerRadii radii{3, 3, 3, 3, 3, 3, 3, 3};
    h.ops->draw_box_shadow(h.self, {}, Rect{0, 0, 9, 9}, radii, shadow);
    auto list = container.take_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, Kind::BoxShadow);
    EXPECT_EQ(list[0].geometry, (std::array<float, 4>{1, 2, 2, 4}));
    EXPECT_EQ(list[0].inset, 1);
    EXPECT_EQ(list[0].radii, radii);
    EXPECT_EQ(list[0].color, (Rgba{5, 6, 7, 8}));

    // Reduced paint drops the blurred shadow but keeps the same shadow once its blur is 0.
    container.reduce_paint();
    h.ops->draw_box_shadow(h.self, {}, Rect{0, 0, 9, 9}, radii, shadow);
    EXPECT_TRUE(container.take_list().empty());
    shadow.blur = 0;
    h.ops->draw_box_shadow(h.self, {}, Rect{0, 0, 9, 9}, radii, shadow);
    EXPECT_EQ(container.take_list().size(), 1u);
    // The blur is already 0 here, so it is the transparent colour alone that drops the shadow.
    shadow.color.alpha = 0;
    h.ops->draw_box_shadow(h.self, {}, Rect{0, 0, 9, 9}, radii, shadow);
    EXPECT_TRUE(container.take_list().empty());
}

// Counts its runs and draws one record.
struct EffectsContent {
    DrawingContainer* container;
    int runs = 0;
    vireolay::DrawCallback callback() {
        return {[](void* self, void*) {
                    auto& c = *static_cast<EffectsContent*>(self);
                    ++c.runs;
                    c.container->push_record(DisplayRecord(Kind::FillRect));
                },
                this, nullptr};
    }
};

// The offsets, the blur and the colour channels all differ, so a field copied to the wrong place
// would show up in the checks.
FilterArg drop_shadow(bool current_color) {
    FilterArg f;
    f.function = vireolay::filter_function::kDropShadow;
    f.dx.value = 3;
    f.dy.value = 4;
    f.blur.value = 5;
    f.color = WebColor::rgba(10, 20, 30, 40);
    f.current_color = current_color ? 1 : 0;
    return f;
}

TEST_F(Effects, FilterGroupsBracketTheContent) {
    EffectsContent content{&container};
    FilterArg grey;
    grey.function = 2;
    grey.amount = 0.5f;
    const FilterArg filters[] = {grey, drop_shadow(false)};
    FilterArgs args;
    args.filters = filters;
    args.box = {1, 2, 3, 4};
    h.ops->draw_with_filters(h.self, args, content.callback());
    auto list = container.take_list();
    ASSERT_EQ(effects_kinds(list),
              (std::vector<Kind>{Kind::PushFilter, Kind::FillRect, Kind::PopFilter}));
    EXPECT_EQ(list[0].rect.x, 1);
    ASSERT_EQ(list[0].filters->size(), 2u);
    const document::FilterStep& g = (*list[0].filters)[0];
    EXPECT_EQ(g.amount, 0.5f);
    EXPECT_EQ(g.color, (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(g.alpha, 255);
    const document::FilterStep& s = (*list[0].filters)[1];
    // A drop shadow's amount is its blur, 5, and alpha repeats the alpha of its colour, 40. The
    // grey step, which has no colour set, gets opaque black and 255.
    EXPECT_EQ(s.amount, 5);
    EXPECT_EQ(s.dx, 3);
    EXPECT_EQ(s.dy, 4);
    EXPECT_EQ(s.color, (Rgba{10, 20, 30, 40}));
    EXPECT_EQ(s.alpha, 40);

    // No filters, reduced paint or suppressed drawing: just the content.
    args.filters = {};
    h.ops->draw_with_filters(h.self, args, content.callback());
    EXPECT_EQ(effects_kinds(container.take_list()), (std::vector<Kind>{Kind::FillRect}));
    args.filters = filters;
    container.drawing_suppressed = 1;
    h.ops->draw_with_filters(h.self, args, content.callback());
    EXPECT_EQ(content.runs, 3);
    container.drawing_suppressed = 0;
    container.reduce_paint();
    h.ops->draw_with_filters(h.self, args, content.callback());
    // One fill is left from the suppressed run and one comes from the reduced run. push_record
    // appends even while drawing_suppressed is set; only the filter pair was left out.
    EXPECT_EQ(effects_kinds(container.take_list()),
              (std::vector<Kind>{Kind::FillRect, Kind::FillRect}));
    EXPECT_EQ(content.runs, 4);
}

TEST_F(Effects, DropShadowsTakeTheElementColourWhenAsked) {
    container.element_colors.borrow_mut()->emplace(1, document::ElementColor{0, 200, 100, 50, 255});
    container.element_colors.borrow_mut()->emplace(2, document::ElementColor{2, 200, 100, 50, 255});
    const FilterArg filters[] = {drop_shadow(true)};
    const struct {
        uint32_t element;
        uint8_t uses_element_color;
        Rgba color;
    } cases[] = {
        {1, 1, {200, 100, 50, 255}},
        {2, 1, {10, 20, 30, 40}},  // tag 2: no colour
        {3, 1, {10, 20, 30, 40}},  // no entry
        {1, 0, {10, 20, 30, 40}},
    };
    // With current_color set on the filter, the element's colour is used only if the arguments
    // allow it and the element has an entry that holds a colour. In the other cases the filter's
    // own colour, 10, 20, 30, 40, stands.
    for (const auto& c : cases) {
        FilterArgs args;
        args.filters = filters;
        args.element_id = c.element;
        args.uses_element_color = c.uses_element_color;
        const document::FilterChainHandle chain = container.build_filter_chain(args);
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ((*chain)[0].color, c.color) << c.element;
    }
}

TEST_F(Effects, FilterLengths) {
    const vireolay::CalcNode two{vireolay::css_unit::kPx, {}, {}, 2, vireolay::CalcNode::kLeaf};
    FilterArg blur;
    blur.function = 0;
    // A calc length is read from its node, so the amount is 2 and the 99 beside it is ignored. The
    // node is held by pointer and must outlive the filter chain's construction.
    blur.blur = {static_cast<uint32_t>(vireolay::css_unit::kCalc), 99, &two, 0};
    FilterArg shadow = drop_shadow(false);
    // An absent length counts as 0, even though its value field still holds the 3 set by
    // drop_shadow.
    shadow.dx.absent = 1;
    const FilterArg filters[] = {blur, shadow};
    FilterArgs args;
    args.filters = filters;
    const document::FilterChainHandle chain = container.build_filter_chain(args);
    EXPECT_EQ((*chain)[0].amount, 2);
    EXPECT_EQ((*chain)[1].dx, 0);
}

TEST_F(Effects, BackdropFilters) {
    const FilterArg filters[] = {drop_shadow(false)};
    FilterArgs args;
    args.filters = filters;
    // The backdrop has its own box and radii, separate from the box that draw_with_filters uses.
    // With no content to bracket, it makes a single record and no push and pop pair, and reduced
    // paint leaves it out.
    args.backdrop_box = {4, 5, 6, 7};
    args.backdrop_radii = {1, 1, 1, 1, 1, 1, 1, 1};
    h.ops->draw_backdrop_filter(h.self, args);
    auto list = container.take_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, Kind::BackdropFilter);
    EXPECT_EQ(list[0].rect.x, 4);
    EXPECT_EQ(list[0].radii, args.backdrop_radii);
    EXPECT_EQ(list[0].filters->size(), 1u);
    container.reduce_paint();
    h.ops->draw_backdrop_filter(h.self, args);
    EXPECT_TRUE(container.take_list().empty());
}

TEST_F(Effects, SvgShapesCopyTheirPaint) {
    ShapePath path = square(0, 0, 4);
    h.ops->draw_svg_shape(h.self, {}, path);
    EXPECT_TRUE(container.take_list().empty());  // neither filled nor stroked

    path.fill = true;
    path.stroke = true;
    path.fill_rule = 1;
    path.fill_color = WebColor::rgba(1, 2, 3, 4);
    path.stroke_color = WebColor::rgba(5, 6, 7, 8);
    path.stroke_width = 3;
    path.line_cap = 2;
    path.line_join = 1;
    path.miter_limit = 9;
    path.dash = {1, 2};
    path.dash_offset = 0.5f;
    path.fill_paint = 2;
    path.fill_geometry = {1, 2, 3, 4, 5, 6, 7};
    path.fill_stops = {{0.25f, WebColor::rgba(9, 9, 9, 9)}};
    path.stroke_paint = 3;
    // This is the fill geometry in reverse, so the 7 checked at index 6 of one and index 0 of the
    // other would expose a mix-up of the two.
    path.stroke_geometry = {7, 6, 5, 4, 3, 2, 1};
    path.stroke_stops = {{1, WebColor::rgba(8, 8, 8, 8)}};
    h.ops->draw_svg_shape(h.self, {}, path);
    const auto list = container.take_list();
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].kind, Kind::Shape);
    const document::PathShape& s = *list[0].shape;
    EXPECT_EQ(s.points, path.points);
    EXPECT_EQ(s.fill, 1);
    EXPECT_EQ(s.stroke, 1);
    EXPECT_EQ(s.fill_rule, 1);
    EXPECT_EQ(s.fill_color, (Rgba{1, 2, 3, 4}));
    EXPECT_EQ(s.stroke_color, (Rgba{5, 6, 7, 8}));
    EXPECT_EQ(s.stroke_width, 3);
    EXPECT_EQ(s.line_cap, 2u);
    EXPECT_EQ(s.line_join, 1u);
    EXPECT_EQ(s.miter_limit, 9);
    EXPECT_EQ(s.dash, (std::vector<float>{1, 2}));
    EXPECT_EQ(s.dash_offset, 0.5f);
    EXPECT_EQ(s.fill_paint, 2u);
    EXPECT_EQ(s.fill_geometry[6], 7);
    // Stops are flattened on the way: an offset followed by the four colour channels.
    EXPECT_EQ(s.fill_stops, (std::vector<document::GradientStop>{{0.25f, 9, 9, 9, 9}}));
    EXPECT_EQ(s.stroke_paint, 3u);
    EXPECT_EQ(s.stroke_geometry[0], 7);
    EXPECT_EQ(s.stroke_stops, (std::vector<document::GradientStop>{{1, 8, 8, 8, 8}}));
}

TEST_F(Effects, SuppressedDrawingLeavesTheStacksAlone) {
    h.ops->push_clip(h.self, Rect{1, 0, 1, 1}, {});
    container.take_list();
    container.drawing_suppressed = 1;
    h.ops->push_clip(h.self, Rect{2, 0, 1, 1}, {});
    // The two pops leave the clip opened before suppression in place, and the push between has no
    // effect either. Pairs should therefore lie wholly inside or wholly outside a suppressed
    // stretch, since a pop made within it does not close an earlier clip.
    h.ops->pop_clip(h.self);
    h.ops->pop_clip(h.self);
    h.ops->suspend_clips(h.self);
    h.ops->push_transform(h.self, group(document::kIdentity));
    h.ops->draw_svg_shape(h.self, {}, square(0, 0, 1));
    h.ops->draw_box_shadow(h.self, {}, Rect{0, 0, 1, 1}, {}, vireolay::BoxShadowPaint{});
    EXPECT_TRUE(container.take_list().empty());
    EXPECT_EQ(clip_xs(), (std::vector<float>{1}));
    EXPECT_TRUE(container.display.borrow()->transform_stack.empty());
}

}  // namespace

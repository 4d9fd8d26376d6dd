/*
 * Checks restyling on small documents built from HTML and CSS strings: which elements get new
 * styles, which rectangles are reported, and when a media change rebuilds the render tree. A
 * recomputed style is detected by comparing style serials taken before and after a call. Setting
 * hover only edits an element's state list, so nothing changes until restyle_element runs. Tests
 * that read geometry run layout first, and run it again after a restyle that moves boxes.
 */
#include "vireolay/restyle/restyle.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay::testing_support {
namespace {

// Collects rectangles in the order they are reported. `add` fits DamageCallback and gets the
// collector back through the context pointer.
struct Damaged {
    std::vector<Rect> rects;
    static void add(void* self, float x, float y, float width, float height) {
        static_cast<Damaged*>(self)->rects.push_back(Rect{x, y, width, height});
    }
};

class RestyleTest : public LayoutTest {
  protected:
    std::vector<uint64_t> serials(const Document& d) {
        std::vector<uint64_t> out;
        for (const Element& e : d.elements) out.push_back(e.style->style_serial);
        return out;
    }
    // The element boxes whose style was computed again since `before`.
    std::set<std::string> restyled(const Document& d, const std::vector<uint64_t>& before) {
        std::set<std::string> out;
        // `i` is both the element id and the position in the snapshot, so `before` must come from
        // the same document. Elements added after the snapshot are not looked at.
        for (ElementId i = 0; i < before.size(); ++i) {
            const Element& e = d.at(i);
            // Text inside a restyled element is left out, so the expected sets name elements only.
            if (!is_element_box(e.kind) || e.style->style_serial == before[i]) continue;
            const auto id = e.attributes.find("id");
            // Elements without an id go by tag name, so several of the same tag share one entry.
            out.insert(id != e.attributes.end() ? id->second : Document::tag_name(d, *names, i));
        }
        return out;
    }
    // Hovers this one element and not its ancestors. Turning it on twice stores the state twice;
    // turning it off removes every copy.
    void hover(Document& d, std::string_view id, bool on) {
        std::vector<StringId>& states = d.at(by_id(d, id)).states;
        const StringId state = string_id::intern(*names, "hover");
        if (on) {
            states.push_back(state);
        } else {
            std::erase(states, state);
        }
    }
};

TEST_F(RestyleTest, HoverRestylesExactlyTheElementsWhoseRulesDependOnIt) {
    // #b has a hover rule of its own, while the one for #c goes through ::after and is not
    // compared. Both are hovered below, yet only #b may be restyled.
    Document d =
        build("<div id=a><div id=b>x</div><div id=c>y</div></div><p id=p>z</p>",
              "#b:hover{color:red} #c:hover::after{content:'!'} p{color:blue} #b{padding:2px}");
    render_layout::layout_document(d, context);
    // Kept from before the restyle, because damage must describe the area the old box covered,
    // padding included.
    const Rect before_box = border_box(d, "b");
    hover(d, "b", true);
    hover(d, "c", true);
    const std::vector<uint64_t> before = serials(d);
    Damaged damaged;
    EXPECT_TRUE(restyle::restyle_element(d, options, *d.root, &damaged, Damaged::add));
    EXPECT_EQ(restyled(d, before), std::set<std::string>{"b"});
    EXPECT_EQ(d.at(by_id(d, "b")).style->color, (WebColor{0, 255, 0, 0, 255}));
    // The box of #b, then that of its text.
    ASSERT_EQ(damaged.rects.size(), 2u);
    EXPECT_FLOAT_EQ(damaged.rects[0].x, before_box.x);
    EXPECT_FLOAT_EQ(damaged.rects[0].y, before_box.y);
    EXPECT_FLOAT_EQ(damaged.rects[0].width, before_box.width);
    EXPECT_FLOAT_EQ(damaged.rects[0].height, before_box.height);

    // No further change: nothing is restyled or reported.
    damaged.rects.clear();
    // Hover is still set, but the first run recorded the new outcome, so recorded and current
    // matches now agree.
    const std::vector<uint64_t> again = serials(d);
    EXPECT_FALSE(restyle::restyle_element(d, options, *d.root, &damaged, Damaged::add));
    EXPECT_TRUE(restyled(d, again).empty());
    EXPECT_TRUE(damaged.rects.empty());

    // Leaving it restyles it back.
    hover(d, "b", false);
    // Starting at #a is enough, as the walk reaches every descendant of the element it is given.
    EXPECT_TRUE(restyle::restyle_element(d, options, by_id(d, "a"), &damaged, Damaged::add));
    EXPECT_NE(d.at(by_id(d, "b")).style->color, (WebColor{0, 255, 0, 0, 255}));
    EXPECT_EQ(d.restyle_depth, 0);
}

// A child that turns relatively positioned and back: the inline-block
// around it keeps its baseline on the child's line throughout, the
// offset never counted and none left over once it is gone.
TEST_F(RestyleTest, ABaselineKeepsNoOffsetOfAChildNoLongerRelative) {
    Document d = build(
        "<div id=c>y<div id=a style='display:inline-block;width:20px'><div>x</div><div "
        "id=b>x</div></div></div>",
        "div{font-size:10px;line-height:10px} #b:hover{position:relative;top:-25px}");
    render_layout::layout_document(d, context);
    Damaged damaged;
    // Both rounds use the same document, so an offset left over from the relative round would show
    // in the static one.
    for (const bool on : {true, false}) {
        hover(d, "b", on);
        EXPECT_TRUE(restyle::restyle_element(d, options, *d.root, &damaged, Damaged::add));
        // The expected positions are those of a fresh layout; the restyle before it only supplies
        // the new style.
        render_layout::layout_document(d, context);
        EXPECT_FLOAT_EQ(border_box(d, "a").y, 0) << (on ? "relative" : "static again");
        EXPECT_FLOAT_EQ(border_box(d, "c").height, 20) << (on ? "relative" : "static again");
        // #b normally sits at y 10, below the first 10px line. With top:-25px it moves to 10 - 25
        // = -15, while #a and #c keep their place and height.
        EXPECT_FLOAT_EQ(border_box(d, "b").y, on ? -15.0f : 10.0f);
    }
}

TEST_F(RestyleTest, TextRunsAreNotRestyled) {
    Document d = build("<div id=b>x</div>", "div:hover{color:red}");
    const ElementId text = d.at(by_id(d, "b")).children.front();
    ASSERT_EQ(d.at(text).style->display, display_value::kInlineText);
    Damaged damaged;
    EXPECT_FALSE(restyle::restyle_element(d, options, text, &damaged, Damaged::add));
    EXPECT_TRUE(damaged.rects.empty());
    // Asked directly as well, since restyle_element turns text away by its display value and never
    // gets this far.
    EXPECT_FALSE(restyle::match_state_changed(d, options, text));
}

TEST_F(RestyleTest, MediaChangesRebuildOnlyAcrossABreakpoint) {
    Document d =
        build("<div id=b>x</div><p id=p>y</p>", "@media (max-width: 400px){#b{color:red}}");
    // The test needs a starting viewport of at most 400, so that the rule applies before the first
    // change.
    ASSERT_EQ(d.at(by_id(d, "b")).style->color, (WebColor{0, 255, 0, 0, 255}));
    const uint64_t builds = d.render.tree_changes;
    const uint32_t generation = d.generation;

    container_data.viewport_width = 500;
    std::vector<uint64_t> before = serials(d);
    restyle::media_changed(d, context);
    EXPECT_NE(d.at(by_id(d, "b")).style->color, (WebColor{0, 255, 0, 0, 255}));
    // Width 500 crosses the 400 limit, which must cost exactly one build.
    EXPECT_EQ(d.render.tree_changes, builds + 1);
    EXPECT_TRUE(restyled(d, before).contains("p"));  // every style is computed again
    EXPECT_NE(d.generation, generation);

    container_data.viewport_width = 600;
    before = serials(d);
    const uint32_t second = d.generation;
    restyle::media_changed(d, context);
    // 500 and 600 both fail `max-width: 400px`, so no query flips and no build is added.
    EXPECT_EQ(d.render.tree_changes, builds + 1);
    EXPECT_TRUE(restyled(d, before).empty());
    // The generation moves even when no query flips, so a new generation does not mean new styles.
    EXPECT_NE(d.generation, second);
    EXPECT_FLOAT_EQ(d.media.width, 600.0f);

    container_data.viewport_width = 300;
    restyle::media_changed(d, context);
    // The rule stayed recorded on #b while its media did not hold, so a replay is enough to bring
    // the colour back.
    EXPECT_EQ(d.at(by_id(d, "b")).style->color, (WebColor{0, 255, 0, 0, 255}));
    EXPECT_EQ(d.render.tree_changes, builds + 2);
}

TEST_F(RestyleTest, MediaChangeOfAnEmptyDocumentOnlyStoresTheFeatures) {
    Document d;
    container_data.viewport_width = 123;
    // There is no root to replay from, so the call must return once the features are stored.
    restyle::media_changed(d, context);
    EXPECT_FLOAT_EQ(d.media.width, 123.0f);
    EXPECT_FALSE(d.render.root_item.has_value());
}

// An origin other than zero, so that a sum which forgets it gives a wrong position.
ViewportRect shifted_viewport(const void*) {
    return {7, 9, 400, 300};
}

TEST_F(RestyleTest, DocumentRectsAddScrollsAndTheViewportOrigin) {
    // Copies the fixture's operations and replaces only the viewport, so the other hooks answer as
    // usual.
    static constexpr DocumentContainerOps kShifted = [] {
        DocumentContainerOps ops = TestContainer::kOps;
        ops.viewport = shifted_viewport;
        return ops;
    }();
    const DocumentContainer shifted{&container_data, &kShifted};
    Document d = build(
        "<div id=s style='overflow:scroll;height:50px'><div id=i style='height:200px'>x</div></div>"
        "<div id=f style='position:fixed;left:3px;top:4px'><div id=g>y</div></div>");
    render_layout::layout_document(d, context);
    const RenderItemId inner = item_of(d, "i");
    const RenderItemId scroller = item_of(d, "s");
    const Rect unscrolled = render_tree::document_rect(d, inner, &shifted);
    // Asserted first because the next line writes through the optional.
    ASSERT_TRUE(render_arena::get(d.render, scroller).scroll.has_value());
    // Set directly, without a new layout: the rectangle must follow the scroll position at the
    // time of the call.
    render_arena::get(d.render, scroller).scroll->scroll_y = 50;
    const Rect scrolled = render_tree::document_rect(d, inner, &shifted);
    EXPECT_FLOAT_EQ(scrolled.y, unscrolled.y - 50);
    EXPECT_FLOAT_EQ(scrolled.x, unscrolled.x);
    // The scroller's own scroll position does not move the scroller.
    EXPECT_FLOAT_EQ(render_tree::document_rect(d, scroller, &shifted).y,
                    render_tree::document_rect(d, scroller).y);

    const RenderItem& fixed = render_arena::get(d.render, item_of(d, "f"));
    const Rect f = render_tree::document_rect(d, item_of(d, "f"), &shifted);
    // A fixed box is placed against the viewport, so its origin of 7 and 9 is added to the item's
    // position.
    EXPECT_FLOAT_EQ(f.x, fixed.pos.x + 7);
    EXPECT_FLOAT_EQ(f.y, fixed.pos.y + 9);
    const RenderItem& g_item = render_arena::get(d.render, item_of(d, "g"));
    const Rect g = render_tree::document_rect(d, item_of(d, "g"), &shifted);
    // #g is not fixed itself; it takes its parent's position, and the viewport origin is added
    // once, not once per level.
    EXPECT_FLOAT_EQ(g.x, g_item.pos.x + fixed.pos.x + 7);
    EXPECT_FLOAT_EQ(g.y, g_item.pos.y + fixed.pos.y + 9);
    EXPECT_FLOAT_EQ(g.width, g_item.size.width);
}

TEST_F(RestyleTest, InlineBoxesReportTheirFragments) {
    Document d = build("<p id=p><span id=s>x y</span></p>", "span{padding:1px}");
    render_layout::layout_document(d, context);
    // A block answers nullopt, which sends the report to the border box instead.
    EXPECT_FALSE(restyle::fragment_rects(d, item_of(d, "p")).has_value());
    const RenderItemId span = item_of(d, "s");
    ASSERT_EQ(render_arena::get(d.render, span).box_kind, BoxKind::Inline);
    const std::vector<Rect>& lines = render_arena::get(d.render, span).line_fragments;
    ASSERT_EQ(restyle::fragment_rects(d, span)->size(), lines.size());

    Damaged damaged;
    restyle::report_element_boxes(d, &container, by_id(d, "s"), &damaged, Damaged::add);
    const Rect placed = render_tree::document_rect(d, span, &container);
    // There may be more entries than lines, because the children of #s are reported after it. The
    // span's own fragments come first, so the loop compares only those.
    ASSERT_GE(damaged.rects.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // The span does not scroll, so its placed position is all that is added.
        EXPECT_FLOAT_EQ(damaged.rects[i].x, lines[i].x + placed.x);
        EXPECT_FLOAT_EQ(damaged.rects[i].width, lines[i].width);
    }
}

}  // namespace
}  // namespace vireolay::testing_support

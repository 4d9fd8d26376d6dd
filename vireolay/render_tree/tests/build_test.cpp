/*
 * Builds small HTML documents through the shared layout fixture and checks the shape of the render
 * tree that results: which boxes exist, their kinds, their order, their parents and their
 * reference counts. Elements with an id are looked up with item_of and compared by item id, which
 * tells an element's own box from an anonymous wrapper around it. Boxes without an id are
 * recognised by their text or by the generated flag of their element. The accessors of the fixture
 * class read items straight from the arena.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

class TreeTest : public LayoutTest {
  protected:
    const RenderItem& get(const Document& d, RenderItemId id) {
        return render_arena::get(d.render, id);
    }
    BoxKind kind(const Document& d, RenderItemId id) { return get(d, id).box_kind; }
    const std::vector<RenderItemId>& children(const Document& d, RenderItemId id) {
        return get(d, id).children;
    }
    // Joins the text below an item in document order, with an explicit stack instead of recursion.
    // Only elements of kind Text add to the result.
    std::string text_of(const Document& d, RenderItemId id) {
        std::string out;
        std::vector<RenderItemId> stack{id};
        while (!stack.empty()) {
            const RenderItemId at = stack.back();
            stack.pop_back();
            const Element& e = render_tree::element_of(d, at);
            if (e.kind == ElementKind::Text) out += e.text;
            const auto& c = children(d, at);
            // Children go on in reverse so that the first one ends on top: for children a and b
            // the stack gets b, then a, and a with its whole subtree is read before b.
            stack.insert(stack.end(), c.rbegin(), c.rend());
        }
        return out;
    }
    bool is_anonymous(const Document& d, RenderItemId id) {
        return render_tree::element_of(d, id).generated != 0;
    }
};

// The block does not stay inside the inline box: the span becomes one piece with A and one with C,
// and o ends with three children, wrapper, b, wrapper.
TEST_F(TreeTest, InlineBoxAroundABlockIsSplitAndThePiecesWrapped) {
    Document d = build("<div id=o><span>A<div id=b></div>C</span></div>");
    const RenderItemId o = item_of(d, "o");
    EXPECT_EQ(kind(d, o), BoxKind::BlockChildren);
    const auto& c = children(d, o);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_TRUE(is_anonymous(d, c[0]));
    EXPECT_EQ(kind(d, c[0]), BoxKind::InlineContent);
    EXPECT_EQ(text_of(d, c[0]), "A");
    // Compared by id, so b has to be a direct child of o, without a wrapper of its own.
    EXPECT_EQ(c[1], item_of(d, "b"));
    EXPECT_TRUE(is_anonymous(d, c[2]));
    EXPECT_EQ(text_of(d, c[2]), "C");
    // Splitting moves boxes to other parents, so the back links are checked too; a stale one would
    // lead an upward walk to the wrong box.
    for (const RenderItemId x : c) EXPECT_EQ(get(d, x).parent, std::optional<RenderItemId>(o));
}

TEST_F(TreeTest, TheBlockRisesThroughNestedInlineBoxes) {
    Document d = build("<div id=o><span><em>A<div id=b></div>C</em>D</span></div>");
    const auto& c = children(d, item_of(d, "o"));
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(text_of(d, c[0]), "A");
    EXPECT_EQ(c[1], item_of(d, "b"));
    // C comes from the em piece and D from the span around it. Both follow b, so they share one
    // trailing wrapper instead of getting one each.
    EXPECT_EQ(text_of(d, c[2]), "CD");
    // The last span piece holds the em piece with C, then D.
    const RenderItemId span_last = children(d, c[2]).front();
    EXPECT_EQ(kind(d, span_last), BoxKind::Inline);
    ASSERT_EQ(children(d, span_last).size(), 2u);
    EXPECT_EQ(kind(d, children(d, span_last)[0]), BoxKind::Inline);
}

TEST_F(TreeTest, ABoxOfItsOwnInAnInlineBoxKeepsItsBlocks) {
    // An atomic inline, a float or a positioned box between the inline box
    // and the block holds the block: nothing is split.
    for (const char* holder : {"display:inline-block", "display:inline-flex", "display:inline-grid",
                               "float:left", "position:absolute"}) {
        Document d = build(std::string("<div id=o><span id=s>A<span id=h style='") + holder +
                           "'><div id=b></div></span>C</span></div>");
        const RenderItemId o = item_of(d, "o");
        EXPECT_EQ(kind(d, o), BoxKind::InlineContent) << holder;
        // A single child, the span itself, shows that neither a split nor a wrapper took place; a
        // split would leave three children, as in the first test.
        ASSERT_EQ(children(d, o).size(), 1u) << holder;
        EXPECT_EQ(children(d, o).front(), item_of(d, "s")) << holder;
        EXPECT_EQ(children(d, item_of(d, "h")).front(), item_of(d, "b")) << holder;
    }
}

// Three white-space runs stand in o, before, between and after its two divs, and all of them
// vanish, which leaves 2 children. In p the preserved space survives next to a block and so gets
// an anonymous box: wrapper plus div makes 2.
TEST_F(TreeTest, CollapsibleSpaceBetweenBlocksIsDroppedButPreIsKept) {
    Document d = build(
        "<div id=o>\n <div></div>\n <div></div>\n</div><div id=p style='white-space:pre'> "
        "<div></div></div>");
    EXPECT_EQ(kind(d, item_of(d, "o")), BoxKind::BlockChildren);
    EXPECT_EQ(children(d, item_of(d, "o")).size(), 2u);
    const auto& p = children(d, item_of(d, "p"));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(is_anonymous(d, p[0]));
}

// A float does not count as a block child: beside the text x it leaves the container with inline
// content.
TEST_F(TreeTest, FloatsAloneMakeInlineContent) {
    Document d = build("<div id=o><div style='float:left'></div>x</div>");
    EXPECT_EQ(kind(d, item_of(d, "o")), BoxKind::InlineContent);
}

TEST_F(TreeTest, FlexContainerWrapsTextRunsAndInlineChildren) {
    Document d = build("<div id=f style='display:flex'> A <b id=b>x</b> B </div>");
    const RenderItemId f = item_of(d, "f");
    EXPECT_EQ(kind(d, f), BoxKind::Flex);
    const auto& c = children(d, f);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(text_of(d, c[0]), "A");
    EXPECT_EQ(text_of(d, c[1]), "x");
    EXPECT_EQ(text_of(d, c[2]), "B");
    // The text runs get anonymous blocks; the b element, a flex item, is
    // blockified by its computed style and stands for itself.
    EXPECT_TRUE(is_anonymous(d, c[0]));
    EXPECT_EQ(c[1], item_of(d, "b"));
    EXPECT_TRUE(is_anonymous(d, c[2]));
    for (const RenderItemId x : c)
        EXPECT_EQ(render_tree::element_of(d, x).style->display, display_value::kBlock);
    // No white-space run survives.
    for (const RenderItemId x : c) {
        // text_of skips Space elements, so the text comparisons above cannot see a leftover space;
        // the children of each flex item are looked at directly.
        for (const RenderItemId y : children(d, x))
            EXPECT_NE(render_tree::element_of(d, y).kind, ElementKind::Space);
    }
}

// Wrapping a text run adds an element; a flex child read before that must
// not be read through a record the growth moved.
TEST_F(TreeTest, FlexChildrenAfterATextRunSurviveElementGrowth) {
    Document d = build("<div id=f style='display:flex'>a<div id=b></div>c<p id=p></p></div>");
    // The items are released before the list is cleared, since clearing first would lose the ids.
    // The tree is then built a second time in the same document, and item ids are looked up only
    // after that.
    for (const RenderItemId id : d.render.tabular_items) render_tree::release(d, id);
    d.render.tabular_items.clear();
    build_render_tree(d, context);
    const auto& c = children(d, item_of(d, "f"));
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[1], item_of(d, "b"));
    EXPECT_EQ(c[3], item_of(d, "p"));
}

TEST_F(TreeTest, OrderedListItemsAreNumbered) {
    struct Case {
        const char* list;
        const char* first;
        const char* second;
    };
    // Without a start attribute the count begins at 1, and an empty one reads as 0. For ' -3x' the
    // leading space is skipped and reading stops at the x, which gives -3 and then -2.
    const Case cases[] = {
        {"<ol start=5>", "5", "6"},
        {"<ol>", "1", "2"},
        {"<ol start=''>", "0", "1"},
        {"<ol start=' -3x'>", "-3", "-2"},
    };
    for (const Case& c : cases) {
        // The p between the two list items takes no number, so b comes exactly one after a.
        Document d = build(std::string(c.list) + "<li id=a></li><p></p><li id=b></li></ol>",
                           "ol li{list-style-type:decimal}");
        EXPECT_EQ(d.at(by_id(d, "a")).attributes.at("list_index"), c.first) << c.list;
        EXPECT_EQ(d.at(by_id(d, "b")).attributes.at("list_index"), c.second) << c.list;
    }
    Document d = build("<ul><li id=a></li></ul>");
    EXPECT_FALSE(d.at(by_id(d, "a")).attributes.contains("list_index"));
}

TEST_F(TreeTest, ClosedDetailsShowOnlyTheirSummary) {
    // A p stands before the first summary and a second summary follows it, so the closed element
    // has to pick the first summary, not simply its first child or every summary.
    Document closed =
        build("<details id=d><p id=x></p><summary id=s></summary><summary></summary></details>");
    ASSERT_EQ(children(closed, item_of(closed, "d")).size(), 1u);
    EXPECT_EQ(children(closed, item_of(closed, "d"))[0], item_of(closed, "s"));
    Document open = build("<details id=d open><p></p><summary></summary></details>");
    EXPECT_EQ(children(open, item_of(open, "d")).size(), 2u);
}

TEST_F(TreeTest, BoxKindsFollowTheDisplay) {
    Document d = build(
        "<div id=n style='display:none'></div><span id=s></span><img id=i style='display:block'>"
        "<svg id=v style='display:none'></svg><div id=g style='display:grid'></div>");
    // With display:none the element gets no item at all, so its own item list is examined instead
    // of a box kind.
    EXPECT_TRUE(d.at(by_id(d, "n")).render_items.empty());
    EXPECT_EQ(kind(d, item_of(d, "s")), BoxKind::Inline);
    EXPECT_EQ(kind(d, item_of(d, "i")), BoxKind::Replaced);
    EXPECT_EQ(kind(d, item_of(d, "v")), BoxKind::Replaced);  // replaced whatever the display
    EXPECT_EQ(kind(d, item_of(d, "g")), BoxKind::Grid);
}

// The markup contains a split inline box, so pieces and wrappers are counted along with plain
// boxes. Each child must be held once and point back to the parent whose list it is in; the root
// has a single reference too.
TEST_F(TreeTest, InitialisedTreeHoldsOneReferencePerList) {
    Document d = build("<div id=o><span>A<div></div>C</span></div>");
    std::vector<RenderItemId> stack{*d.render.root_item};
    EXPECT_EQ(get(d, *d.render.root_item).ref_count, 1u);
    while (!stack.empty()) {
        const RenderItemId at = stack.back();
        stack.pop_back();
        for (const RenderItemId c : children(d, at)) {
            EXPECT_EQ(get(d, c).ref_count, 1u);
            EXPECT_EQ(get(d, c).parent, std::optional<RenderItemId>(at));
            stack.push_back(c);
        }
    }
}

TEST_F(TreeTest, ReplacingAChildByItselfKeepsItsCount) {
    Document d = build("<div id=o><div id=c></div></div>");
    const RenderItemId o = item_of(d, "o");
    const RenderItemId c = item_of(d, "c");
    const uint32_t before = get(d, c).ref_count;
    // Releasing the old child before retaining the new one would take a count of 1 down to 0 and
    // could free the very item being put in.
    render_tree::replace_child(d, o, 0, c);
    EXPECT_EQ(get(d, c).ref_count, before);
}

// A block box becomes its kind of block where it stands, so the arena never
// holds the tree twice over (a page of floats once stood at two slots per
// box, every first box held until its parent's went).
TEST_F(TreeTest, TheArenaHoldsAboutOneSlotPerBox) {
    for (const std::string_view child :
         {"<div style='float: left'></div>", "<div></div>", "<p>a</p>"}) {
        std::string html = "<div id=o>";
        for (int i = 0; i < 200; ++i) html += child;
        html += "</div>";
        Document d = build(html);
        size_t live = 0;
        // A slot with tag 0 is not counted as live, so the gap between slots.size() and live is
        // the room left by boxes that came and went.
        for (size_t i = 0; i < d.render.slots.size(); ++i) live += d.render.slots[i].tag != 0;
        EXPECT_GE(live, 200u) << child;
        // For 200 empty divs live is a little over 200, which puts the limit near 264, while two
        // slots per box would need about 400. The slack is a fixed 64, so it does not grow with
        // the number of children.
        EXPECT_LT(d.render.slots.size(), live + 64) << child;
        EXPECT_EQ(children(d, item_of(d, "o")).size(), 200u) << child;
    }
}

}  // namespace
}  // namespace vireolay

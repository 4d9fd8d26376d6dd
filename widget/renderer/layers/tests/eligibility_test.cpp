/*
 * Checks the questions asked before a node gets a layer: whether its box qualifies, which single
 * clip applies to it, whether an animating ancestor blocks it, and what paints over it later. Each
 * test builds a FakeLayout, changes a fact or two and asks again. Doubtful cases must lean towards
 * refusal: no rect, clip tag 2, or an assumed overlap. Overlap queries also depend on the page's
 * paint order and on a cache that lives across calls, so a test that changes the layout must renew
 * the order's key or the cache.
 */
#include "widget/renderer/layers/eligibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "widget/renderer/layers/tests/fake_layout.h"

namespace layers {
namespace {

using testing::FakeLayout;

// Uses one border width and one radius on all sides, so the padding box and inner radii follow by
// simple subtraction.
ElementFacts clipping(float border, float radius) {
    ElementFacts f;
    f.clips_overflow = true;
    f.border_left = f.border_right = f.border_top = f.border_bottom = border;
    f.radii.fill(radius);
    return f;
}

TEST(LayerEligibility, CompositableProperties) {
    for (const char* name : {"scale", "rotate", "opacity", "translate", "transform"})
        EXPECT_TRUE(is_compositable_property(name)) << name;
    // Names must match exactly: upper case, a longer name with the same beginning and the empty
    // name are all refused.
    for (const char* name : {"Transform", "background-color", "transform-origin", ""})
        EXPECT_FALSE(is_compositable_property(name)) << name;
}

// The limit itself is excluded: 1000 x 2000 = 2,000,000 is refused while 1000 x 1999 = 1,999,000
// passes. A NaN height compares false with everything, so a test for "too small" alone would let
// it through.
TEST(LayerEligibility, AreaLimitAndEmptyBoxes) {
    struct Case {
        Rect rect;
        bool eligible;
    };
    for (const Case c : {Case{{0, 0, 1000, 2000}, false}, Case{{5, 5, 1000, 1999}, true},
                         Case{{0, 0, 0, 10}, false}, Case{{0, 0, 10, std::nanf("")}, false}}) {
        FakeLayout view;
        const uint32_t e = view.add_box(c.rect);
        const auto answer = eligible_rect(view, view.node_of(e), nullptr);
        EXPECT_EQ(answer.has_value(), c.eligible) << c.rect.width << "x" << c.rect.height;
        if (answer) {
            EXPECT_EQ(*answer, c.rect);
        }
    }
}

// Each case spoils one thing about a box that was eligible a moment before.
TEST(LayerEligibility, FactsThatKeepANodeOut) {
    struct Case {
        const char* name;
        void (*change)(FakeLayout&, uint32_t);
    };
    const Case cases[] = {
        {"no document", [](FakeLayout& v, uint32_t) { v.loaded = false; }},
        {"stale first box", [](FakeLayout& v, uint32_t e) { v.elements[e].live = false; }},
        {"box not painted", [](FakeLayout& v, uint32_t e) { v.elements[e].skip = true; }},
        {"display none",
         [](FakeLayout& v, uint32_t e) { v.elements[e].facts.display = kDisplayNone + 0; }},
        {"hidden", [](FakeLayout& v, uint32_t e) { v.elements[e].facts.visibility = 1; }},
        {"inline", [](FakeLayout& v, uint32_t e) { v.elements[e].facts.display = kDisplayInline; }},
        {"inline text",
         [](FakeLayout& v, uint32_t e) { v.elements[e].facts.display = kDisplayInlineText; }},
        {"filter", [](FakeLayout& v, uint32_t e) { v.elements[e].facts.has_filter = true; }},
        {"backdrop filter",
         [](FakeLayout& v, uint32_t e) { v.elements[e].facts.has_backdrop_filter = true; }},
        {"unknown node", [](FakeLayout& v, uint32_t e) { v.nodes.erase(v.node_of(e)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayout view;
        ElementFacts block;
        block.display = 1;
        const uint32_t e = view.add_box({0, 0, 10, 10}, 1, block);
        // Proves that the box qualifies before the change, so the refusal below can only come from
        // the changed fact.
        ASSERT_TRUE(eligible_rect(view, view.node_of(e), nullptr));
        c.change(view, e);
        EXPECT_FALSE(eligible_rect(view, view.node_of(e), nullptr));
    }
}

TEST(LayerEligibility, EffectGroupAncestorMustBeMarked) {
    FakeLayout view;
    ElementFacts faded;
    faded.display = 1;
    faded.opacity = 0.5f;
    faded.creates_effect_group = true;
    const uint32_t parent = view.add_box({0, 0, 100, 100}, 1, faded);
    ElementFacts block;
    block.display = 1;
    const uint32_t child = view.add_box({0, 0, 10, 10}, parent, block);
    const int64_t node = view.node_of(child);
    EXPECT_FALSE(eligible_rect(view, node, nullptr));
    // Marking some other ancestor does not help; the one that creates the effect group has to be
    // in the set.
    const document::BitSet other = element_bits(view, {view.node_of(1)});
    EXPECT_FALSE(eligible_rect(view, node, &other));
    const document::BitSet marked = element_bits(view, {view.node_of(parent), 9999});
    EXPECT_TRUE(eligible_rect(view, node, &marked));
    // Node 9999 has no element and is skipped. The layout has only four elements, so one word
    // holds their bits.
    EXPECT_EQ(marked.words.size(), 1u);
}

// The clip is the padding box: (10, 20, 200, 100) less a border of 3 on each side is (13, 23, 194,
// 94), and the radius 10 shrinks to 7. The element in between does not clip and is passed over.
TEST(LayerClip, NearestClippingAncestorGivesItsPaddingBoxAndInnerRadii) {
    FakeLayout view;
    const uint32_t scroller = view.add_box({10, 20, 200, 100}, 1, clipping(3, 10));
    const uint32_t middle = view.add_box({10, 20, 200, 100}, scroller);
    const uint32_t item = view.add_box({15, 25, 20, 20}, middle);
    const ClipAnswer answer = node_clip(view, view.node_of(item));
    ASSERT_EQ(answer.tag, 1);
    EXPECT_EQ(answer.rect, (Rect{13, 23, 194, 94}));
    for (const float r : answer.radii) EXPECT_EQ(r, 7.0f);
    // The clipping element itself is not clipped by its own overflow.
    EXPECT_EQ(node_clip(view, view.node_of(scroller)).tag, 0);
    // A thick border floors the inner radii at 0.
    view.elements[scroller].facts = clipping(12, 10);
    for (const float r : node_clip(view, view.node_of(item)).radii) EXPECT_EQ(r, 0.0f);
}

// A node can carry one clip only, so an outer clip may be ignored just when it cannot cut the
// inner one. The outer box is first shrunk by its radius on each side. At radius 10, (40, 40, 120,
// 120) becomes 50 to 150 and still holds the inner clip exactly; at radius 12 the box starting at
// 40 shrinks to 52 and cuts into it.
TEST(LayerClip, OuterClipMustContainTheInnerOne) {
    struct Case {
        const char* name;
        Rect outer;
        float outer_radius;
        uint8_t tag;
    };
    // The inner clip is the padding box (50, 50, 100, 100).
    const Case cases[] = {
        {"well inside", {0, 0, 300, 300}, 10, 1},
        {"into the rounded corner", {40, 40, 200, 200}, 12, 2},
        {"beyond the edge", {60, 0, 300, 300}, 0, 2},
        {"exactly at the shrunk edge", {40, 40, 120, 120}, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayout view;
        const uint32_t outer = view.add_box(c.outer, 1, clipping(0, c.outer_radius));
        const uint32_t inner = view.add_box({50, 50, 100, 100}, outer, clipping(0, 0));
        const uint32_t item = view.add_box({60, 60, 10, 10}, inner);
        const ClipAnswer answer = node_clip(view, view.node_of(item));
        EXPECT_EQ(answer.tag, c.tag);
        if (answer.tag == 1) {
            EXPECT_EQ(answer.rect, (Rect{50, 50, 100, 100}));
        }
    }
}

// Tag 2 also covers questions without an answer: an unknown node, a stale element, no document. It
// must differ from tag 0, which means that no clip applies.
TEST(LayerClip, FailuresAnswerTagTwo) {
    FakeLayout view;
    const uint32_t e = view.add_box({0, 0, 10, 10});
    EXPECT_EQ(node_clip(view, 424242).tag, 2);
    view.elements[e].live = false;
    EXPECT_EQ(node_clip(view, view.node_of(e)).tag, 2);
    // Made live again so that the missing document is the only thing left to fail on.
    view.elements[e].live = true;
    view.loaded = false;
    EXPECT_EQ(node_clip(view, view.node_of(e)).tag, 2);
}

struct AnimatedList {
    std::map<int64_t, std::vector<std::string>> by_node;
    // Mutable because the callback sees the list through a const pointer and still has to count
    // its calls.
    mutable int asked = 0;
};
// The pointer arrives without a type, so whoever passes this callback must pass an AnimatedList
// with it.
std::vector<std::string> animated_of(const void* animations, int64_t node) {
    const auto* list = static_cast<const AnimatedList*>(animations);
    ++list->asked;
    const auto it = list->by_node.find(node);
    return it == list->by_node.end() ? std::vector<std::string>{} : it->second;
}

// Only the ancestor's own tag decides whether it is a control: a textarea inside a div does not
// block, a button does. A backdrop filter further down blocks as well, since it shows the changing
// colour behind it.
TEST(LayerAncestors, ColourOnlyAnimationPassesUnlessTheElementIsAControl) {
    struct Case {
        const char* name;
        const char* tag;
        std::vector<std::string> properties;
        bool child_backdrop;
        bool blocks;
    };
    const Case cases[] = {
        {"div with a textarea inside", "div", {"background-color"}, false, false},
        {"button", "button", {"background-color"}, false, true},
        {"colour and opacity", "div", {"background-color", "opacity"}, false, true},
        {"backdrop filter below", "div", {"background-color"}, true, true},
        {"other property", "div", {"color"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayout view;
        ElementFacts facts;
        facts.tag = c.tag;
        const uint32_t ancestor = view.add_box({0, 0, 100, 100}, 1, facts);
        ElementFacts inner;
        inner.tag = "textarea";
        inner.has_backdrop_filter = c.child_backdrop;
        view.add_box({0, 0, 10, 10}, ancestor, inner);
        const int64_t node = view.node_of(ancestor);
        AnimatedList list;
        list.by_node[node] = c.properties;
        std::unordered_map<int64_t, uint8_t> cache;
        EXPECT_EQ(ancestor_blocks(view, &list, animated_of, {node}, cache, node), c.blocks);
        // The second question must be answered from the cache, which is why `asked` stays at 1.
        EXPECT_EQ(ancestor_blocks(view, &list, animated_of, {node}, cache, node), c.blocks);
        EXPECT_EQ(list.asked, 1);
        // With no animating nodes the answer is no even where the cache holds a yes for this node,
        // so the set has to be checked before the cache.
        EXPECT_FALSE(ancestor_blocks(view, &list, animated_of, {}, cache, node));
    }
}

// The layered element is added first and asked about in each test. `cache` survives from one ask()
// to the next within a test.
struct OverlapTest : ::testing::Test {
    FakeLayout view;
    PageState page;
    OverlapCache cache;
    document::BitSet none;
    uint32_t layered = 0;

    void SetUp() override { layered = view.add_box({0, 0, 100, 100}); }
    // Sets the paint order, where later elements paint above earlier ones. Give a new key whenever
    // the order changes within a test, or answers may rest on the cached data of the old one.
    void order(std::vector<uint32_t> elements, uint64_t key = 1) {
        page.paint_order.clear();
        for (const uint32_t e : elements) page.paint_order.push_back({e, 1});
        page.paint_order_key = std::array<uint64_t, 3>{key, 0, 0};
    }
    // Without an output list the query answers yes or no, as 1 or 0.
    int32_t ask(const Rect& rect = {0, 0, 100, 100}, const document::BitSet* excluded = nullptr) {
        return overlap_query(view, page, cache, layered, rect, excluded ? *excluded : none, nullptr,
                             3);
    }
};

// The box painted before the layer covers it fully and still does not count. The touching box
// starts at x 100, just where the rect ends, and shares no area with it; the one at 99 overlaps by
// a single pixel.
TEST_F(OverlapTest, OnlyLaterBoxesThatMeetTheRectCount) {
    const uint32_t before = view.add_box({0, 0, 100, 100});
    const uint32_t touching = view.add_box({100, 0, 50, 50});
    order({0, 1, before, layered, touching});
    EXPECT_EQ(ask(), 0);
    const uint32_t covering = view.add_box({99, 99, 5, 5});
    order({0, 1, before, layered, touching, covering}, 2);
    EXPECT_EQ(ask(), 1);
}

TEST_F(OverlapTest, OverflowClipsCutCoveringBoxesButNotFixedOnes) {
    const uint32_t scroller = view.add_box({200, 0, 100, 100}, 1, clipping(0, 0));
    // Reaches from x 50 to 250, but the scroller lets only 200 to 250 show, clear of the rect that
    // ends at 100.
    const uint32_t sticking_out = view.add_box({50, 0, 200, 50}, scroller);
    order({0, 1, layered, scroller, sticking_out});
    EXPECT_EQ(ask(), 0);
    ElementFacts fixed;
    // A fixed box is not held by the scroller's overflow, so its full extent from x 50 counts and
    // meets the rect.
    fixed.position = kPositionFixed;
    view.elements[sticking_out].facts = fixed;
    // The facts changed but the order's key did not, so the cache has to be emptied by hand.
    cache = {};
    EXPECT_EQ(ask(), 1);
}

// Wrapper and cover are both painted after the layered element, so only the changed fact or the
// excluded wrapper can keep the cover from counting. Opacity 0 on the parent hides the cover as
// well.
TEST_F(OverlapTest, LayeredSubtreesAndInvisibleBoxesNeverCount) {
    struct Case {
        const char* name;
        void (*change)(FakeLayout&, uint32_t cover, uint32_t wrapper);
        bool excluded;
    };
    const Case cases[] = {
        {"visible", [](FakeLayout&, uint32_t, uint32_t) {}, false},
        {"inside an excluded element", [](FakeLayout&, uint32_t, uint32_t) {}, true},
        {"opacity 0", [](FakeLayout& v, uint32_t c, uint32_t) { v.elements[c].facts.opacity = 0; },
         false},
        {"parent opacity 0",
         [](FakeLayout& v, uint32_t, uint32_t w) { v.elements[w].facts.opacity = 0; }, false},
        {"visibility hidden",
         [](FakeLayout& v, uint32_t c, uint32_t) { v.elements[c].facts.visibility = 1; }, false},
        {"white-space text",
         [](FakeLayout& v, uint32_t c, uint32_t) {
             v.elements[c].facts.kind = kWhiteSpaceTextKind;
         },
         false},
        {"stale box", [](FakeLayout& v, uint32_t c, uint32_t) { v.elements[c].live = false; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayout fresh;
        // Starts each case from an empty layout; `layered` has to be added again, since its old
        // index belonged to the previous one.
        view = fresh;
        cache = {};
        layered = view.add_box({0, 0, 100, 100});
        const uint32_t wrapper = view.add_box({0, 0, 100, 100});
        const uint32_t cover = view.add_box({10, 10, 10, 10}, wrapper);
        c.change(view, cover, wrapper);
        order({0, 1, layered, wrapper, cover});
        document::BitSet excluded =
            c.excluded ? element_bits(view, {view.node_of(wrapper)}) : document::BitSet{};
        // The wrapper itself covers the rect unless it is excluded or made
        // invisible; look at the cover alone by shrinking the wrapper.
        view.elements[wrapper].rect = {500, 500, 1, 1};
        // Excluding the wrapper alone is enough to leave out the cover inside it.
        EXPECT_EQ(ask({0, 0, 100, 100}, &excluded), c.name == std::string("visible") ? 1 : 0);
    }
    // A descendant of the layered element never counts.
    cache = {};
    const uint32_t own_child = view.add_box({10, 10, 10, 10}, layered);
    order({0, 1, layered, own_child}, 7);
    EXPECT_EQ(ask(), 0);
}

// With an output list the answer is 1 when the covering nodes were collected and -1 when they
// cannot be listed in full.
TEST_F(OverlapTest, ListFormCollectsNodeIdsWithinTheLimit) {
    std::vector<uint32_t> covers;
    for (int i = 0; i < 4; ++i)
        covers.push_back(view.add_box({static_cast<float>(i * 10), 0, 5, 5}));
    // covers[0] is in the order twice but must be listed once, so three nodes fit the limit of 3.
    std::vector<uint32_t> elements{0, 1, layered, covers[0], covers[1], covers[2], covers[0]};
    order(elements);
    std::vector<int64_t> out;
    EXPECT_EQ(overlap_query(view, page, cache, layered, {0, 0, 100, 100}, none, &out, 3), 1);
    EXPECT_EQ(out, (std::vector<int64_t>{view.node_of(covers[0]), view.node_of(covers[1]),
                                         view.node_of(covers[2])}));
    // A fourth distinct node exceeds the limit of 3.
    elements.push_back(covers[3]);
    order(elements, 2);
    out.clear();
    EXPECT_EQ(overlap_query(view, page, cache, layered, {0, 0, 100, 100}, none, &out, 3), -1);
    // A covering box without any node id above it.
    order({0, 1, layered, covers[0]}, 3);
    // Clears the ids of the box and of the elements above it, so there is no node that could be
    // named for it.
    view.elements[covers[0]].node = 0;
    view.elements[1].node = 0;
    view.elements[0].node = 0;
    out.clear();
    EXPECT_EQ(overlap_query(view, page, cache, layered, {0, 0, 100, 100}, none, &out, 3), -1);
    // Missing ids matter only for a box that meets the rect; elsewhere the answer is a plain 0.
    EXPECT_EQ(overlap_query(view, page, cache, layered, {200, 200, 10, 10}, none, &out, 3), 0);
}

// Without an answer the caller must not take the layer for uncovered, so the yes or no form gives
// 1 and the list form -1.
TEST_F(OverlapTest, UnanswerableQuestionsAssumeOverlap) {
    order({0, 1, layered});
    std::vector<int64_t> out;
    EXPECT_EQ(overlap_query(view, page, cache, std::nullopt, {0, 0, 1, 1}, none, nullptr, 3), 1);
    EXPECT_EQ(overlap_query(view, page, cache, std::nullopt, {0, 0, 1, 1}, none, &out, 3), -1);
    // Added after the order was set, so the element has no place in it and nothing can be called
    // later than it.
    const uint32_t unpainted = view.add_box({0, 0, 10, 10});
    EXPECT_EQ(overlap_query(view, page, cache, unpainted, {0, 0, 1, 1}, none, nullptr, 3), 1);
    view.loaded = false;
    EXPECT_EQ(ask(), 1);
}

}  // namespace
}  // namespace layers

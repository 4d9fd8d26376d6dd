/*
 * Checks the order and nesting of the container calls that walking an svg tree produces. The
 * fixture builds a document, fills the root closure's captures and runs it, while a logging
 * container turns each call into a string. Tests compare whole call sequences, or count one kind
 * of call, to cover visibility, layers, use expansion, the work budget and the group cache. The
 * captures carry results back as well, since the budget spent is read from them after the run. A
 * few tests call walk_element or try_group_cache with a state of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "vireolay/el_svg/walk.h"
#include "vireolay/html/strings.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;
using testing_support::TestContainer;

// A container that logs the calls of a walk in order: "push o m…", "pop",
// "shape <fill colour red channel>", "text …", "cached", "content".
struct WalkLog {
    std::vector<std::string> calls;
    // Keeps the unrounded matrices, for tests that map points through them instead of comparing
    // text.
    std::vector<TransformGroup> layers;
    std::vector<ShapePath> shapes;
    bool replay = false;  // what draw_cached answers

    static WalkLog& of(void* self) { return *static_cast<WalkLog*>(self); }
    static void push_transform(void* self, const TransformGroup& group) {
        std::ostringstream s;
        s << "push " << group.opacity;
        // Values close to zero are printed as 0. The cosine in rotate(90) leaves a tiny remainder,
        // and a negative zero would print as "-0"; either would break the string comparisons.
        for (const float v : group.matrix) s << ' ' << (std::fabs(v) < 1e-5f ? 0.0f : v);
        of(self).calls.push_back(s.str());
        of(self).layers.push_back(group);
    }
    static void pop_transform(void* self) { of(self).calls.push_back("pop"); }
    static void draw_svg_shape(void* self, SurfaceHandle, const ShapePath& path) {
        of(self).calls.push_back("shape");
        of(self).shapes.push_back(path);
    }
    static void paint_text(void* self, SurfaceHandle, std::string_view text, uint64_t, WebColor,
                           float, float, float, float, std::span<const float>) {
        of(self).calls.push_back("text " + std::string(text));
    }
    // Logs the request without running the callback, so shapes logged after a refusal come from
    // the walk itself.
    static bool draw_cached(void* self, SurfaceHandle, uint64_t, const Rect&, DrawCallback) {
        of(self).calls.push_back("cached");
        return of(self).replay;
    }
    static void draw_content(void* self, SurfaceHandle, uint64_t, const Rect&,
                             DrawCallback content) {
        of(self).calls.push_back("content");
        // Runs the callback at once, so whatever it draws is logged after the "content" entry.
        content();
    }
    static DocumentContainerOps make_ops() {
        DocumentContainerOps ops = TestContainer::kOps;
        ops.push_transform = push_transform;
        ops.pop_transform = pop_transform;
        ops.draw_svg_shape = draw_svg_shape;
        ops.paint_text = paint_text;
        ops.draw_cached = draw_cached;
        ops.draw_content = draw_content;
        return ops;
    }
};

class SvgWalkTest : public LayoutTest {
  protected:
    // Draws the svg #s of `markup` through the root closure.
    void draw(const std::string& markup, const std::string& css = "", int32_t budget = 10000,
              std::optional<Rect> cache_bounds = std::nullopt) {
        document = build(markup, css);
        run(budget, cache_bounds);
    }
    // Draws the svg #s of `document` through the root closure.
    void run(int32_t budget = 10000, std::optional<Rect> cache_bounds = std::nullopt) {
        // The log and the captures start afresh, so counts cover a single run and the spent budget
        // does not add up over several draws.
        log = WalkLog{};
        captures = el_svg::SvgRootCaptures{};
        captures.container = &drawing;
        // An identity layer at full opacity, logged as "push 1 1 0 0 1 0 0": the opacity first,
        // then the six matrix values.
        captures.root_layer = el_svg::svg_layer(1, Affine2D{});
        captures.document = &document;
        captures.options = &options;
        captures.viewport = {0, 0, 200, 100};
        captures.group_cache_bounds = cache_bounds;
        captures.group_cache_allowed = true;
        captures.budget = budget;
        // The root is found by id, so the markup in these tests has to give its outer svg the id
        // s.
        captures.root = by_id(document, "s");
        el_svg::run_svg_root(&captures, nullptr);
    }
    size_t count(std::string_view call) const {
        size_t n = 0;
        // Adds one for each entry equal to the whole string. A push is therefore counted only when
        // its opacity and matrix match as well.
        for (const std::string& c : log.calls) n += c == call;
        return n;
    }
    // The calls between the root layer's push and pop.
    std::vector<std::string> inner() const {
        // Fewer than two entries cannot hold the root's push and pop, and the iterator range below
        // would then be invalid.
        if (log.calls.size() < 2) return {};
        return {log.calls.begin() + 1, log.calls.end() - 1};
    }

    Document document;
    WalkLog log;
    const DocumentContainerOps log_ops = WalkLog::make_ops();
    DocumentContainer drawing{&log, &log_ops};
    el_svg::SvgRootCaptures captures;
};

using Calls = std::vector<std::string>;

TEST_F(SvgWalkTest, EmptyRootStillPushesItsLayer) {
    draw("<svg id=s></svg>");
    // The layer is pushed and popped even with nothing between, and an empty tree spends none of
    // the budget.
    EXPECT_EQ(log.calls, (Calls{"push 1 1 0 0 1 0 0", "pop"}));
    EXPECT_EQ(captures.used, 0);
}

TEST_F(SvgWalkTest, VisibilityAndDisplay) {
    struct Case {
        const char* content;
        size_t shapes;
    };
    const std::string r = "<rect width=10 height=10 ";
    // Hidden visibility is inherited but a descendant can turn it back on, whereas display none
    // removes the whole subtree, visible children included. Both attributes ignore case and
    // surrounding spaces. A switch draws all its children here, so its two rectangles and the one
    // in the link make 3.
    const Case cases[] = {
        {"<g visibility=hidden><rect width=10 height=10 visibility=visible /></g>", 1},
        {"<g visibility=hidden><rect width=10 height=10 /></g>", 0},
        {"<g visibility=' CoLLapse '><rect width=10 height=10 visibility=visible /><rect width=1 "
         "height=1 /></g>",
         1},
        {"<g display=' NONE '><rect width=10 height=10 visibility=visible /></g>", 0},
        {"<rect width=10 height=10 display=inline />", 1},
        {"<rect width=10 height=10 style='display: none' />", 0},
        {"<rect width=10 height=10 style='visibility: hidden' />", 0},
        {"<g style='visibility: hidden'><rect width=10 height=10 visibility=visible /></g>", 1},
        {"<desc><rect width=10 height=10 /></desc><symbol><rect width=10 height=10 /></symbol>"
         "<linearGradient><rect width=10 height=10 /></linearGradient><defs><rect width=1 height=1 "
         "/></defs>",
         0},
        {"<switch><rect width=1 height=1 /><rect width=2 height=2 /></switch><a><rect width=1 "
         "height=1 /></a>",
         3},
        {"<svg x=50 width=10><rect width=1 height=1 /></svg>", 1},
    };
    for (const Case& c : cases) {
        draw(std::string("<svg id=s>") + c.content + "</svg>");
        EXPECT_EQ(count("shape"), c.shapes) << c.content;
    }
}

TEST_F(SvgWalkTest, OpacityAndTransformLayers) {
    struct Case {
        const char* element;
        const char* css;
        Calls calls;
    };
    // The opacity attribute and the css opacity multiply: 0.5 × 0.5 = 0.25. A value of 2 is
    // clamped to 1 and needs no layer, while -1 and the unreadable abc both become 0, which still
    // pushes a layer and draws inside it. A css transform of none does not cancel the transform
    // attribute.
    const Case cases[] = {
        {"<rect width=10 height=10 opacity=0.5 style='opacity: 0.5' />",
         "",
         {"push 0.25 1 0 0 1 0 0", "shape", "pop"}},
        {"<rect width=10 height=10 opacity=2 />", "", {"shape"}},
        {"<rect width=10 height=10 opacity=-1 />", "", {"push 0 1 0 0 1 0 0", "shape", "pop"}},
        {"<rect width=10 height=10 opacity=abc />", "", {"push 0 1 0 0 1 0 0", "shape", "pop"}},
        {"<rect width=10 height=10 transform='translate(0, 5)' />",
         "",
         {"push 1 1 0 0 1 0 5", "shape", "pop"}},
        {"<rect id=r width=10 height=10 transform='rotate(90)' />",
         "#r { transform: none }",
         {"push 1 0 1 -1 0 0 0", "shape", "pop"}},
    };
    for (const Case& c : cases) {
        draw(std::string("<svg id=s>") + c.element + "</svg>", c.css);
        EXPECT_EQ(inner(), c.calls) << c.element << " | " << c.css;
    }
}

TEST_F(SvgWalkTest, CssTransformsAboutTheirOrigin) {
    struct Case {
        const char* css;
        Point from, to;
    };
    // The rectangle spans (10, 10) to (30, 20).
    const Case cases[] = {
        {"#r { transform: rotate(90deg); transform-box: fill-box }", {10, 10}, {10, 10}},
        {"#r { transform: rotate(90deg); transform-box: fill-box; transform-origin: 50% 50% }",
         {20, 15},
         {20, 15}},
        {"#r { transform: rotate(90deg) }", {10, 0}, {0, 10}},
        {"#r { transform: rotate(90deg); transform-origin: 50% 50% }",
         {100, 50},
         {100, 50}},  // of the viewport
        {"#r { transform: translate(10px, 50%) }", {0, 0}, {10, 50}},
        {"#r { transform: scale(2) translate(5px, 0) }", {0, 0}, {10, 0}},
    };
    for (const Case& c : cases) {
        draw("<svg id=s><rect id=r x=10 y=10 width=20 height=10 /></svg>", c.css);
        // The root's layer comes first and the rectangle's second; the assertion guards the index
        // below.
        ASSERT_EQ(log.layers.size(), 2u) << c.css;
        const std::array<float, 6>& m = log.layers[1].matrix;
        // The six values are two columns and an offset, so x' = m0·x + m2·y + m4. The tolerance
        // absorbs rounding from the sine and cosine.
        EXPECT_NEAR(m[0] * c.from.x + m[2] * c.from.y + m[4], c.to.x, 1e-3) << c.css;
        EXPECT_NEAR(m[1] * c.from.x + m[3] * c.from.y + m[5], c.to.y, 1e-3) << c.css;
    }
}

TEST_F(SvgWalkTest, UseReferencesThatDrawNothing) {
    const std::string target = "<rect id=t width=10 height=10 />";
    // One character over the longest id that is followed; the 128 characters used further down
    // still resolve.
    const std::string long_id(129, 'a');
    const char* cases[] = {
        "<use href='#' />",        "<use href='#a.b' />", "<use href='#a b' />",
        "<use href='#missing' />", "<use href='t' />",    "<g id=g><use href='#g' /></g>",
        "<use id=u href='#u' />",
    };
    for (const char* use : cases) {
        // An element with the id a.b really exists here, so that case draws nothing because of the
        // form of the id and not because its target is absent. The cases with g and u refer to an
        // ancestor and to themselves, and must end without drawing.
        draw("<svg id=s><defs>" + target + "<rect id='a.b' width=1 height=1 /></defs>" + use +
             "</svg>");
        EXPECT_EQ(count("shape"), 0u) << use;
    }
    draw("<svg id=s><defs><rect id='" + long_id + "' width=1 height=1 /></defs><use href='#" +
         long_id + "' /></svg>");
    EXPECT_EQ(count("shape"), 0u);
    const std::string ok_id(128, 'a');
    draw("<svg id=s><defs><rect id='" + ok_id + "' width=1 height=1 /></defs><use href='#" + ok_id +
         "' /></svg>");
    EXPECT_EQ(count("shape"), 1u);
    // The use's x and y become a translation, with y=50% taken from the viewport height of 100.
    draw("<svg id=s><defs>" + target + "</defs><use xlink:href='#t' x=5 y=50% /></svg>");
    EXPECT_EQ(inner(), (Calls{"push 1 1 0 0 1 5 50", "shape", "pop"}));
    // An empty href does not fall back to xlink:href (set directly: the
    // document builder folds the two names together).
    document = build("<svg id=s><defs>" + target + "</defs><use id=u href='' /></svg>");
    Document::set_attribute(document, *options.names, by_id(document, "u"), "xlink:href", "#t");
    run();
    EXPECT_EQ(count("shape"), 0u);
    // With href gone altogether, xlink:href is followed. The edited document goes through run(),
    // as draw() would rebuild it from markup and lose the change.
    document.at(by_id(document, "u")).attributes.erase("href");
    run();
    EXPECT_EQ(count("shape"), 1u);
}

TEST_F(SvgWalkTest, UseOffsetsSymbolsAndInheritance) {
    // A symbol is fitted into the use's size, centred, then offset.
    draw(
        "<svg id=s><symbol id=y viewBox='0 0 10 10'><rect width=10 height=10 /></symbol>"
        "<use href='#y' x=1 y=2 width=20 height=40 /></svg>");
    // The 10 by 10 view box is scaled by the smaller of 20 / 10 and 40 / 10, so by 2. The result
    // is 20 high, which leaves (40 - 20) / 2 = 10 above it, and the use's y of 2 makes 12.
    EXPECT_EQ(inner(), (Calls{"push 1 2 0 0 2 1 12", "shape", "pop"}));
    draw(
        "<svg id=s><symbol id=y viewBox='0 0 0 10'><rect width=10 height=10 /></symbol>"
        "<use href='#y' x=1 y=2 width=20 height=40 /></svg>");
    // A view box of zero width cannot be fitted, so the scale stays 1 and only the offset of the
    // use remains.
    EXPECT_EQ(inner(), (Calls{"push 1 1 0 0 1 1 2", "shape", "pop"}));
    // A referenced group's own transform applies inside the offset.
    draw(
        "<svg id=s><defs><g id=g transform='scale(3)'><rect width=1 height=1 /></g></defs>"
        "<use href='#g' x=4 /></svg>");
    EXPECT_EQ(inner(), (Calls{"push 1 1 0 0 1 4 0", "push 1 3 0 0 3 0 0", "shape", "pop", "pop"}));
    // The referenced rectangle inherits from the use element, not from its parent.
    draw(
        "<svg id=s><defs fill=red><rect id=t width=1 height=1 /></defs><use href='#t' fill=blue "
        "/></svg>");
    ASSERT_EQ(log.shapes.size(), 1u);
    EXPECT_EQ(log.shapes[0].fill_color, WebColor::rgba(0, 0, 255));
}

TEST_F(SvgWalkTest, UseChainsStopAtTheirDepth) {
    // u1 → u2 → … → u12 → the rectangle; each hop adds a depth of one.
    std::string defs = "<defs><rect id=t width=1 height=1 />";
    // Each link points at the next higher number, and the last one at the rectangle.
    for (int i = 12; i >= 2; --i) {
        defs += "<use id=u" + std::to_string(i) + " href='#" +
                (i == 12 ? std::string("t") : "u" + std::to_string(i + 1)) + "' />";
    }
    defs += "</defs>";
    draw("<svg id=s>" + defs + "<use id=u1 href='#u2' /></svg>");
    EXPECT_EQ(count("shape"), 0u);
    // A use without x and y pushes an identity layer that reads exactly like the root's, hence the
    // sum. The chain is cut before it reaches the rectangle, which is why no shape was counted
    // above.
    EXPECT_EQ(count("push 1 1 0 0 1 0 0"), 1u + 9u);  // the root, and u1 … u9 expanded
    // A short chain draws.
    draw(
        "<svg id=s><defs><rect id=t width=1 height=1 /><use id=v href='#t' /></defs><use href='#v' "
        "/></svg>");
    EXPECT_EQ(count("shape"), 1u);
}

TEST_F(SvgWalkTest, ExpansionsSpendTheBudget) {
    std::string uses;
    for (int i = 0; i < 4; ++i) uses += "<use href='#t' />";
    const std::string markup =
        "<svg id=s><defs><rect id=t width=1 height=1 /></defs>" + uses + "</svg>";
    // Each expansion costs 1 and the rectangle inside it 1 more.
    draw(markup, "", 10000);
    EXPECT_EQ(count("shape"), 4u);
    // Four uses at 2 each.
    EXPECT_EQ(captures.used, 8);
    draw(markup, "", 5);
    // Two complete uses spend 4. The third spends the last unit on its own expansion and has
    // nothing left for its rectangle.
    EXPECT_EQ(count("shape"), 2u);
    draw(markup, "", 0);
    EXPECT_EQ(count("shape"), 0u);
    EXPECT_EQ(captures.used, 0);
}

TEST_F(SvgWalkTest, ChildListsInsideExpansionsCostTheirLength) {
    Document d = build("<svg id=s><g id=g></g></svg>");
    const ElementId g = by_id(d, "g");
    // The text nodes are appended directly, which fixes the child count at 1000.
    for (int i = 0; i < 1000; ++i)
        Document::append_child(d, g, Document::create_text_element(d, "x", false));
    SvgWalkState state;
    state.document = &d;
    state.options = &options;
    state.container = &drawing;
    // Marks the walk as being inside an expansion, where elements and child lists are charged.
    state.lookup.use_depth = 1;
    state.lookup.budget = 10;
    // 1000 / 256 rounds down to 3, so 10 - 1 - 3 leaves 6.
    el_svg::walk_element(state, g, -1, 1);
    EXPECT_EQ(state.lookup.budget,
              6);  // 1 for the group, 1000 / 256 for its children, none for text
    state.lookup.budget = 3;
    el_svg::walk_element(state, g, -1, 1);
    // The group takes 1, and the 2 that remain do not cover the 3 for the children. The rest is
    // dropped to 0, so later work in the same expansion stops too.
    EXPECT_EQ(state.lookup.budget, 0);  // 2 left: too little for the children
}

TEST_F(SvgWalkTest, LargeTopLevelGroupsGoThroughTheCache) {
    // Builds a group of equal rectangles, with optional attributes on the group and extra markup
    // after its children, so that each case differs from the cached one in a single respect.
    const auto group = [](int shapes, const std::string& attributes = "",
                          const std::string& extra = "") {
        std::string g = "<g id=g " + attributes + ">";
        for (int i = 0; i < shapes; ++i) g += "<rect width=1 height=1 fill=red />";
        return g + extra + "</g>";
    };
    const Rect bounds{0, 0, 200, 100};
    // Seven rectangles are enough for the cache to be tried, while the group of six below is
    // walked directly.
    draw("<svg id=s>" + group(7) + "</svg>", "", 10000, bounds);
    EXPECT_EQ(inner().front(), "cached");
    // The container refused the group: the walk draws it in place, within its
    // own budget, not through a closure of its own.
    EXPECT_TRUE(inner()[1].starts_with("shape")) << inner()[1];
    EXPECT_EQ(count("content"), 0u);
    EXPECT_EQ(count("shape"), 7u);
    log.replay = true;
    draw("<svg id=s>" + group(7) + "</svg>", "", 10000, bounds);
    EXPECT_EQ(count("cached"), 1u);
    // Too small, holding a use, transformed, nested, or without bounds: walked directly.
    const std::string cases[] = {
        "<svg id=s>" + group(6) + "</svg>",
        "<svg id=s><rect id=t width=1 height=1 />" + group(7, "", "<use href='#t' />") + "</svg>",
        "<svg id=s>" + group(7, "transform='scale(2)'") + "</svg>",
        "<svg id=s>" + group(7, "opacity=0.5") + "</svg>",
        "<svg id=s><g transform='translate(1)'>" + group(7) + "</g></svg>",
        "<svg id=s>" + group(7, "fill='url(#x)'") + "</svg>",
    };
    for (const std::string& markup : cases) {
        draw(markup, "", 10000, bounds);
        EXPECT_EQ(count("cached"), 0u) << markup;
        // The bound is 6 because the smallest group holds six rectangles; the other cases draw
        // seven or more.
        EXPECT_GE(count("shape"), 6u) << markup;
    }
    draw("<svg id=s>" + group(7) + "</svg>", "", 10000, std::nullopt);
    EXPECT_EQ(count("cached"), 0u);
}

TEST_F(SvgWalkTest, GroupKeysFollowTheContent) {
    const Rect bounds{0, 0, 200, 100};
    uint64_t keys[3] = {};
    // The first two rounds use the same markup and the third changes just the fill, so the keys
    // must agree once and differ once.
    const char* fills[] = {"red", "red", "blue"};
    for (int k = 0; k < 3; ++k) {
        std::string g = "<svg id=s><g>";
        for (int i = 0; i < 8; ++i)
            g += std::string("<rect width=1 height=1 fill=") + fills[k] + " />";
        draw(g + "</g></svg>", "", 10000, bounds);
        // The key reaches the container through draw_cached; take it again.
        SvgWalkState state;
        state.document = &document;
        state.options = &options;
        state.viewport = captures.viewport;
        state.group_cache_bounds = bounds;
        // Stores the key it is offered and answers true, as a container would that had the group
        // ready, so nothing needs to be drawn.
        struct KeyLog {
            uint64_t key = 0;
            static bool cached(void* self, SurfaceHandle, uint64_t key, const Rect&, DrawCallback) {
                static_cast<KeyLog*>(self)->key = key;
                return true;
            }
        } key_log;
        DocumentContainerOps ops = TestContainer::kOps;
        ops.draw_cached = KeyLog::cached;
        // Points at two locals of this round, so it must not be used once the round ends.
        const DocumentContainer keyed{&key_log, &ops};
        state.container = &keyed;
        // The group has no id and is reached as the svg's first child.
        const ElementId g_id = document.at(by_id(document, "s")).children.at(0);
        EXPECT_TRUE(el_svg::try_group_cache(state, g_id, -1));
        keys[k] = key_log.key;
    }
    // The two red documents were built separately, so equal keys show that the key depends on the
    // content and not on which document holds it.
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_NE(keys[0], keys[2]);
}

}  // namespace
}  // namespace vireolay

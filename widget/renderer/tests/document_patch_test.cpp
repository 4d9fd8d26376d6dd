/*
 * Tests how a loaded page takes changes: as edits written into known holes of the document, as an
 * update in place from a new text, or by a new build. The hole tests turn a small shadow tree into
 * HTML, create a document from it with hole discovery on and hand lists of edits to patch_holes.
 * The load tests give load_html whole pages and read the outcome from the counters, flags and node
 * map in DocumentState. Both fixtures pass a layout callback that counts its runs. Edits and
 * checks name nodes by id, so the node map must be rebuilt once a document is made by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "vireolay/base/cancel.h"
#include "vireolay/hit/hit.h"
#include "vireolay/patch/holes.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/layout_fixture.h"
#include "widget/renderer/document_patch.h"
#include "widget/shadow/tests/fixture.h"

namespace renderer {
namespace {

// A unit counts when it directly follows a digit, in either letter case, and no further letter
// runs on from it. So "12xvh" fails on the x in between, "12vhx" on the x behind, and "a-vh 1 vh"
// on the space. A failed candidate does not end the search: in "5vmaxx 6vw" the first is rejected
// and the second still gives true.
TEST(ViewportUnits, FoundAfterANumberOnly) {
    const struct {
        std::string_view text;
        bool uses;
    } cases[] = {
        {"height:12vh", true}, {"x:3.5dvmax;", true}, {"a{width:.5VW}", true}, {"1svmin", true},
        {"2lvh}", true},       {"vh", false},         {"12vhx", false},        {"12v", false},
        {"a-vh 1 vh", false},  {"12xvh", false},      {"12dvm", false},        {"", false},
        {"5vmaxx 6vw", true},  {"7dvhz", false},
    };
    for (const auto& c : cases) EXPECT_EQ(uses_viewport_units(c.text), c.uses) << c.text;
}

// The argument is the count at which layout stopped, one past the limit, so 50001 is reported as
// 50000. Zero stays 0, so the subtraction does not go below it.
TEST(LayoutLimit, TextCountsOneBoxLess) {
    EXPECT_EQ(layout_limit_text(50001), "layout limit: more than 50000 boxes in one layout");
    EXPECT_EQ(layout_limit_text(0), "layout limit: more than 0 boxes in one layout");
}

// The first report fixes the reason and the detail. The second call, with 99, adds no entry that
// would speak of 98 boxes, so the list holds the one text made from 11 - 1 = 10.
TEST(LayoutLimit, StopsTheWidgetOnce) {
    shadow::ShadowTree tree;
    shadow::testing::FakeRenderer fake;
    shadow::RendererServices services = fake.services();
    report_layout_limit(tree, services, 11);
    report_layout_limit(tree, services, 99);
    EXPECT_TRUE(tree.fatal());
    EXPECT_EQ(tree.reason(), "Layout limit exceeded");
    EXPECT_EQ(tree.take_violation_details(),
              std::vector<std::string>{"layout limit: more than 10 boxes in one layout"});
}

// Starts each test from a body with two elements: div 1 of class "a" holding "hello", and p 3 of
// class "x" holding "world".
struct HolePatch : vireolay::testing_support::LayoutTest {
    DocumentState state;
    int layouts = 0;
    // Counts the layouts that patch_holes asks for. SetUp calls layout_pass directly, past this
    // callback, so the count is still 0 when a test body begins.
    std::function<void(vireolay::Document&, float)> run_layout = [this](vireolay::Document& d,
                                                                        float) {
        ++layouts;
        vireolay::render_layout::layout_pass(d, context);
    };

    // The options and the hole discovery stage must be in place before create_from_html, which
    // takes both as arguments.
    void SetUp() override {
        options.split_text_edits = 1;
        options.class_edits = 1;
        shadow::ShadowTree tree;
        shadow::testing::FakeRenderer fake;
        shadow::testing::apply(tree, fake, R"([{"op":"el","id":1000,"adopt":"body"},
            {"op":"el","id":1,"tag":"div","attrs":[["class","a"]]},{"op":"ins","id":1,"parent":1000},
            {"op":"text","id":2,"data":"hello"},{"op":"ins","id":2,"parent":1},
            {"op":"el","id":3,"tag":"p","attrs":[["class","x"]]},{"op":"ins","id":3,"parent":1000},
            {"op":"text","id":4,"data":"world"},{"op":"ins","id":4,"parent":3}])");
        vireolay::CreationStages stages;
        vireolay::testing_support::use_every_stage(stages);
        vireolay::patch::use_hole_discovery(stages);
        state.document = std::make_unique<vireolay::Document>(vireolay::Document::create_from_html(
            tree.serialize_html({}), vireolay::testing_support::kTestMasterSheet, options, stages));
        // The document is made here without load_html, so the flag that marks a finished load is
        // set by hand.
        state.load.loaded = 1;
        vireolay::render_layout::layout_pass(*state.document, context);
        rebuild_node_map(state, *names);
        // Guards the refusal tests: without usable holes, or with nodes 1 and 3 missing from the
        // map, patch_holes could return false for a reason the test does not mean.
        ASSERT_EQ(state.document->holes_usable, 1);
        ASSERT_TRUE(state.node_map.contains(1) && state.node_map.contains(3));
    }

    const vireolay::Element& node(int64_t id) const {
        return state.document->at(state.node_map.at(id));
    }
    // Text nodes have no entry in the node map, so their text is reached through the parent.
    // Direct children are joined, without going deeper.
    std::string text_of(int64_t id) const {
        std::string out;
        for (const vireolay::ElementId child : node(id).children)
            out += state.document->at(child).text;
        return out;
    }
};

TEST_F(HolePatch, EditsLandInPlace) {
    const vireolay::Document* before = state.document.get();
    // An edit holds the node id, the attribute name, the new value and a flag; flag 1 with an
    // empty name replaces the element's text. Node 3 is listed before node 1, so the list need not
    // follow document order.
    const std::vector<AttributeEdit> edits = {{3, "class", "y", 0}, {1, "", "bye", 1}};
    ASSERT_TRUE(patch_holes(state, options, edits, run_layout));
    // The same pointer shows that the edits went into the existing document and no new one took
    // its place.
    EXPECT_EQ(state.document.get(), before);
    EXPECT_EQ(state.load.patched, 1);
    EXPECT_EQ(node(3).attributes.at("class"), "y");
    EXPECT_EQ(text_of(1), "bye");
    EXPECT_EQ(text_of(3), "world");
}

// Writing the value that is already there succeeds without a layout. The edit still claims its
// hole, though, so a second edit of that hole in the same list makes the whole list fail, and "b"
// is not written.
TEST_F(HolePatch, EqualValueChangesNothingButTakesTheHole) {
    const std::vector<AttributeEdit> same = {{1, "class", "a", 0}};
    ASSERT_TRUE(patch_holes(state, options, same, run_layout));
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(node(1).attributes.at("class"), "a");
    const std::vector<AttributeEdit> twice = {{1, "class", "a", 0}, {1, "class", "b", 0}};
    EXPECT_FALSE(patch_holes(state, options, twice, run_layout));
    EXPECT_EQ(node(1).attributes.at("class"), "a");
}

// A list is applied whole or not at all. In the first and fourth cases the edit of node 3 is valid
// and comes first, yet its class must still be "x" after the later edit is refused.
TEST_F(HolePatch, RefusalsLeaveTheDocumentAsItWas) {
    const struct {
        const char* name;
        std::vector<AttributeEdit> edits;
    } cases[] = {
        {"markup among valid edits", {{3, "class", "y", 0}, {1, "", "<b>x</b>", 1}}},
        {"the attribute's quote", {{1, "class", "a\"b", 0}}},
        {"one hole twice", {{1, "class", "b", 0}, {1, "class", "c", 0}}},
        {"unknown node", {{3, "class", "y", 0}, {77, "class", "y", 0}}},
        {"attribute without a hole", {{1, "title", "t", 0}}},
    };
    // The cases share one document, so a value written by a refused list would also show up in the
    // cases after it.
    for (const auto& c : cases) {
        EXPECT_FALSE(patch_holes(state, options, c.edits, run_layout)) << c.name;
        EXPECT_EQ(node(1).attributes.at("class"), "a") << c.name;
        EXPECT_EQ(node(3).attributes.at("class"), "x") << c.name;
        EXPECT_EQ(text_of(1), "hello") << c.name;
    }
}

TEST_F(HolePatch, HeightDependence) {
    // The page of the fixture flows without any height-dependent part.
    EXPECT_FALSE(layout_depends_on_height(true, false, false, state));
    // A false first argument settles the answer, even with both flags set. With it true, either
    // the viewport unit flag or the media rule flag is enough.
    EXPECT_FALSE(layout_depends_on_height(false, true, true, state));
    EXPECT_TRUE(layout_depends_on_height(true, true, false, state));
    EXPECT_TRUE(layout_depends_on_height(true, false, true, state));
    // The condition of a media rule counts, not the rules inside its braces: "height:1px" in the
    // body of a min-width rule gives false. A condition is also found when the text ends before
    // any brace opens.
    const struct {
        std::string_view html;
        bool depends;
    } media[] = {
        {"<style>@media (min-height:300px){a{}}</style>", true},
        {"<style>@media (max-aspect-ratio:1/1){a{}}</style>", true},
        {"<style>@media (orientation:portrait)", true},
        {"<style>@media (min-width:300px){a{height:1px}}</style>", false},
        {"<style>@MEDIA (min-height:1px){}</style>", false},
        {"<style>@media (min-width:1px){} @media (HEIGHT)</style>", false},
    };
    for (const auto& c : media) EXPECT_EQ(media_depends_on_height(c.html), c.depends) << c.html;
}

// Kept apart from HolePatch so that its SetUp does not run and each case can build a page around
// its own style rule.
struct HeightPages : vireolay::testing_support::LayoutTest {};

// A percentage height matters on html or body, but not on #n, whose parent #o has no set height.
// An absolute box counts until a positioned #o becomes its container, even with bottom:0. A fixed
// box with no offset, or with top:0 alone, does not depend on the height.
TEST_F(HeightPages, PercentagesAndPositionedBoxes) {
    const struct {
        const char* css;
        bool depends;
    } cases[] = {
        {"body{min-height:100%}", true},
        {"html{height:50%}", true},
        {"#n{height:50%}", false},
        {"#n{position:absolute}", true},
        {"#o{position:relative} #n{position:absolute}", false},
        {"#n{position:fixed}", false},
        {"#n{position:fixed;top:0}", false},
        // A fixed box follows the viewport's height wherever it stands.
        {"#o{position:relative} #n{position:fixed;top:0;bottom:0}", true},
        {"#o{position:relative} #n{position:fixed;bottom:10px}", true},
        {"#o{position:relative} #n{position:fixed;top:50%}", true},
        {"#o{position:relative} #n{position:fixed;height:calc(100% - 4px)}", true},
        {"#o{position:relative} #n{position:fixed;max-height:80%}", true},
        {"#o{position:relative} #n{position:absolute;bottom:0}", false},
    };
    for (const auto& c : cases) {
        vireolay::CreationStages stages;
        vireolay::testing_support::use_every_stage(stages);
        const std::string page =
            std::string("<!DOCTYPE html><html><head><style>") + c.css +
            "</style></head><body><div id=o data-mwid=1><div id=n data-mwid=2>x</div></div>"
            "</body></html>";
        DocumentState state;
        state.document = std::make_unique<vireolay::Document>(vireolay::Document::create_from_html(
            page, vireolay::testing_support::kTestMasterSheet, options, stages));
        state.load.loaded = 1;
        rebuild_node_map(state, *names);
        // The two divs carry a data-mwid and the body does not. A page whose markup was parsed
        // wrongly would stop here instead of giving a misleading answer.
        ASSERT_EQ(state.node_map.size(), 2u);
        // Both flags are passed as false, so a true result must come from the boxes of the page.
        EXPECT_EQ(layout_depends_on_height(true, false, false, state), c.depends) << c.css;
    }
}

TEST_F(HolePatch, WithoutADocumentNothingApplies) {
    state.document.reset();
    const std::vector<AttributeEdit> edits = {{1, "class", "b", 0}};
    EXPECT_FALSE(patch_holes(state, options, edits, run_layout));
    // SetUp filled the map for the document that is now gone. The rebuild has to empty it, or node
    // ids would still lead to elements that no longer exist.
    rebuild_node_map(state, *names);
    EXPECT_TRUE(state.node_map.empty());
}

}  // namespace
}  // namespace renderer

namespace renderer {
namespace {

// The load context points at members of this fixture, so they must outlive every load a test
// makes. A fresh fixture per test also starts both counters at zero.
struct Loads : vireolay::testing_support::LayoutTest {
    document::DrawingContainer drawing;
    vireolay::CreationStages stages;
    DocumentState state;
    LoadContext load;
    int layouts = 0;
    // The hook runs for the first build too, when there is no older document to lose: one load
    // leaves 1 here, and a rebuild after it leaves 2.
    int dropped = 0;

    void SetUp() override {
        // Enough for the tests that change text alone. Those that add, move or remove elements
        // also set structural_updates.
        options.literal_updates = 1;
        vireolay::testing_support::use_every_stage(stages);
        vireolay::patch::use_hole_discovery(stages);
        load.container = &drawing;
        load.options = &options;
        load.stages = &stages;
        load.names = names.get();
        load.run_layout = [this](vireolay::Document& d, float) -> uint64_t {
            ++layouts;
            vireolay::render_layout::layout_pass(d, context);
            return 0;
        };
        load.document_dropped = [this] { ++dropped; };
    }
};

// A load remembers whether its text asks for the viewport's height in a
// media rule, for the hole patches that follow without the text.
TEST_F(Loads, ALoadRemembersAHeightMediaRule) {
    const std::string asks =
        "<html><head><style>@media (min-height:300px){p{color:red}}</style>"
        "</head><body><p data-mwid=4>a</p></body></html>";
    const std::string plain = "<html><body><p data-mwid=4>a</p></body></html>";
    ASSERT_TRUE(load_html(state, load, 300, asks, 200));
    EXPECT_EQ(state.load.height_media, 1);
    EXPECT_TRUE(layout_depends_on_height(true, state.load.viewport_units != 0,
                                         state.load.height_media != 0, state));
    // The second page has no media rule, so the flag kept from the first load must fall back to 0
    // instead of staying set.
    load_html(state, load, 300, plain, 200);
    EXPECT_EQ(state.load.height_media, 0);
    EXPECT_FALSE(layout_depends_on_height(true, state.load.viewport_units != 0,
                                          state.load.height_media != 0, state));
}

// The return value tells whether the load did anything. Equal text at an equal width gives false
// and leaves the document, the load count and the layout count as they were.
TEST_F(Loads, SameTextTwiceDoesNothingTheSecondTime) {
    const std::string page = "<html><body><p data-mwid=4>a</p></body></html>";
    ASSERT_TRUE(load_html(state, load, 300, page, 200));
    ASSERT_NE(state.document, nullptr);
    EXPECT_EQ(state.documents_built, 1u);
    EXPECT_EQ(state.document_id, 1u);
    EXPECT_EQ(state.load.load_count, 1u);
    EXPECT_TRUE(state.node_map.contains(4));
    const vireolay::Document* first = state.document.get();
    EXPECT_FALSE(load_html(state, load, 300, page, 200));
    EXPECT_EQ(state.document.get(), first);
    EXPECT_EQ(state.load.load_count, 1u);
    EXPECT_EQ(layouts, 1);
    // A changed text is applied to the same document and laid out again.
    EXPECT_TRUE(
        load_html(state, load, 300, "<html><body><p data-mwid=4>bb</p></body></html>", 200));
    EXPECT_EQ(state.document.get(), first);
    EXPECT_EQ(state.load.patched, 1);
    EXPECT_EQ(state.documents_built, 1u);
}

TEST_F(Loads, ViewportUnitsRebuildOnAWidthChange) {
    const std::string page = "<html><body><p data-mwid=4 style=\"height:10vh\">a</p></body></html>";
    // A spare id is used before a new one is numbered: the first build takes 70. The list is then
    // empty, and the second build gets 2, in step with documents_built, not 71.
    state.spare_document_ids = {70};
    ASSERT_TRUE(load_html(state, load, 300, page, 200));
    EXPECT_EQ(state.document_id, 70u);
    EXPECT_EQ(state.load.viewport_units, 1);
    // The text is the same as before, so the new width alone causes this load. As the page uses a
    // viewport unit, the document is built anew instead of being kept.
    ASSERT_TRUE(load_html(state, load, 320, page, 200));
    EXPECT_EQ(state.documents_built, 2u);
    EXPECT_EQ(state.document_id, 2u);
    EXPECT_EQ(state.load.width, 320.0f);
    EXPECT_EQ(dropped, 2);
    EXPECT_TRUE(state.node_map.contains(4));
}

// The hover and pressed states across an update in place: kept while the
// element of the node that carried a state stands on the same chain of
// ancestors; once the chain changed, the state is gone from every element
// of the old chain and the node kept for it becomes 0. Only an update of
// the structure can change a chain, so the layout takes those here.
TEST_F(Loads, AStateStaysOnTheSameChainOfAncestorsAndLeavesAChangedOne) {
    options.structural_updates = 1;
    using vireolay::names::kActive;
    using vireolay::names::kHover;
    const auto page = [](std::string_view first, std::string_view second) {
        return "<html><body data-mwid=1><div data-mwid=2>" + std::string(first) +
               "</div><div data-mwid=4>" + std::string(second) + "</div></body></html>";
    };
    const std::string p = "<p data-mwid=3>a</p>";
    // Goes through the current node map on each call, so it can be asked again after the update.
    const auto carries = [&](int64_t node, vireolay::StringId name) {
        const std::vector<vireolay::StringId>& states =
            state.document->at(state.node_map.at(node)).states;
        return std::find(states.begin(), states.end(), name) != states.end();
    };
    const struct {
        const char* name;
        std::string next;
        int64_t node;           // the node kept for both states afterwards
        bool div_keeps_states;  // the old parent of #3
    } cases[] = {
        {"a change beside the chain", page(p, "<span data-mwid=5></span>"), 3, true},
        {"the element moves under another parent", page("", p), 0, false},
        {"the element leaves", page("", ""), 0, false},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh state: documents_built must start from 0 for the later check
        // that it stands at 1.
        state = DocumentState{};
        ASSERT_TRUE(load_html(state, load, 300, page(p, ""), 200));
        vireolay::Document& d = *state.document;
        const vireolay::ElementId held = state.node_map.at(3);
        vireolay::Document::set_hover_element(d, held);
        vireolay::Document::set_active_element(d, held);
        vireolay::hit::add_state_to_ancestors(d, held);
        // The call above marks the ancestors as hovered; the pressed state is pushed by hand, from
        // the element itself up to the root, so both states cover the same chain.
        for (std::optional<vireolay::ElementId> at = held; at; at = d.at(*at).parent)
            d.at(*at).states.push_back(kActive);

        ASSERT_TRUE(load_html(state, load, 300, c.next, 200)) << c.name;
        // A new build would also come without the old states, so the checks below mean something
        // only if the second load built nothing.
        ASSERT_EQ(state.documents_built, 1u) << c.name << ": not updated in place";
        EXPECT_EQ(state.hover_node, c.node) << c.name;
        EXPECT_EQ(state.active_node, c.node) << c.name;
        // Nodes 1 and 2 are the old ancestors of node 3. When the paragraph moves into div 4, the
        // body is still above it, yet it loses both states as well, since the chain as a whole has
        // changed.
        for (const int64_t node : {1, 2}) {
            EXPECT_EQ(carries(node, kHover), c.div_keeps_states) << c.name << ", node " << node;
            EXPECT_EQ(carries(node, kActive), c.div_keeps_states) << c.name << ", node " << node;
        }
        EXPECT_EQ(state.document->hover_element.has_value(), c.node != 0) << c.name;
    }
}

// Cancelled work (a close) builds no new document: an update it cut short
// drops the half-made one, and a page that would need a new build gets none.
TEST_F(Loads, CancelledWorkBuildsNothingAndDropsAHalfMadeDocument) {
    // Lets the second paragraph below be tried as an update in place, the path on which a document
    // can be left half made.
    options.structural_updates = 1;
    const std::string page = "<html><body><p data-mwid=4>a</p></body></html>";
    ASSERT_TRUE(load_html(state, load, 300, page, 200));
    ASSERT_EQ(dropped, 1);
    std::atomic<bool> cancelled{true};
    {
        // Cancellation holds while this scope is open. The flag itself stays true to the end of
        // the test, yet the last load, outside any scope, succeeds.
        const vireolay::CancelScope scope(&cancelled);
        EXPECT_FALSE(load_html(state, load, 300,
                               "<html><body><p data-mwid=4>a</p><p data-mwid=5>b</p></body></html>",
                               200));
    }
    EXPECT_EQ(state.document, nullptr);
    EXPECT_EQ(state.load.loaded, 0);
    EXPECT_TRUE(state.node_map.empty());
    EXPECT_EQ(state.documents_built, 1u);
    EXPECT_EQ(dropped, 2);
    {
        const vireolay::CancelScope scope(&cancelled);
        // No document is held at this point, so the page would need a new build; under
        // cancellation the load returns false and the build count stays at 1.
        EXPECT_FALSE(load_html(state, load, 300, page, 200));
    }
    EXPECT_EQ(state.document, nullptr);
    EXPECT_EQ(state.documents_built, 1u);
    EXPECT_EQ(layouts, 1);
    // The text equals that of the first load, but the document was dropped and the loaded flag
    // cleared, so it is not taken as a repeat.
    ASSERT_TRUE(load_html(state, load, 300, page, 200));
    EXPECT_EQ(state.documents_built, 2u);
    EXPECT_TRUE(state.node_map.contains(4));
}

// With the flag left at 1, the second load would be a repeat and do nothing. Clearing it forces a
// full build even though text and width are unchanged and a document is still held.
TEST_F(Loads, ClearedLoadedFlagBuildsANewDocument) {
    const std::string page = "<html><body><p data-mwid=4>a</p></body></html>";
    ASSERT_TRUE(load_html(state, load, 300, page, 200));
    state.load.loaded = 0;
    ASSERT_TRUE(load_html(state, load, 300, page, 200));
    EXPECT_EQ(state.documents_built, 2u);
    EXPECT_EQ(state.load.loaded, 1);
}

}  // namespace
}  // namespace renderer

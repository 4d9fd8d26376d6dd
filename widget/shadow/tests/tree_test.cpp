/*
 * Checks the node store of ShadowTree: slots and their reuse, text limits, ids of the roots,
 * attribute filtering, change records, layer pruning and the release of nodes. Most tests apply
 * JSON batches with a FakeRenderer, whose log shows which renderer calls were made and in what
 * order. Slots 0, 1 and 2 are html, head and body throughout, so created nodes begin at slot 3.
 * Where the setup itself leaves traces, the test clears the log or takes the changes before the
 * step it is about.
 */
#include "widget/shadow/tests/fixture.h"

namespace shadow {
namespace {

using testing::apply;
using testing::chain_batch;
using testing::FakeRenderer;
using testing::slot_of;

TEST(ShadowTree, NewTreeHoldsTheThreeRoots) {
    ShadowTree tree;
    ASSERT_EQ(tree.slot_count(), 3u);
    EXPECT_EQ(tree.live_node(0).tag, "html");
    EXPECT_EQ(tree.live_node(1).tag, "head");
    EXPECT_EQ(tree.live_node(2).tag, "body");
    EXPECT_EQ(tree.live_node(0).children, (std::vector<uint32_t>{1, 2}));
    for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(tree.is_attached(i));
    EXPECT_TRUE(tree.patchable());
    EXPECT_FALSE(tree.frozen() || tree.stopped() || tree.layout_dirty());
    EXPECT_EQ(tree.check_consistency(), std::nullopt);
}

TEST(ShadowTree, FreedSlotsAreReusedLastFreedFirst) {
    ShadowTree tree;
    FakeRenderer r;
    apply(
        tree, r,
        R"([{"op":"el","id":1,"tag":"div"},{"op":"el","id":2,"tag":"div"},{"op":"el","id":3,"tag":"div"}])");
    const uint32_t s1 = slot_of(tree, 1);
    const uint32_t s2 = slot_of(tree, 2);
    // The free list becomes s1, s2 and is used from its end, so id 4 gets s2 and id 5 gets s1. The
    // slot count stays at three roots plus three created.
    apply(tree, r, R"([{"op":"rm","id":1},{"op":"rm","id":2}])");
    apply(tree, r, R"([{"op":"el","id":4,"tag":"p"},{"op":"el","id":5,"tag":"p"}])");
    EXPECT_EQ(slot_of(tree, 4), s2);
    EXPECT_EQ(slot_of(tree, 5), s1);
    EXPECT_EQ(tree.slot_count(), 6u);
}

TEST(ShadowTree, ChargeTextLimits) {
    ShadowTree tree;
    // Exactly the byte limit. It is accepted in full, and one byte more is refused without
    // touching the counters. Being one unbroken word, it weighs a single run.
    const std::string big(4194304, 'a');
    EXPECT_TRUE(tree.charge_text("", big));
    EXPECT_EQ(tree.text_bytes(), 4194304u);
    EXPECT_FALSE(tree.charge_text("", "b"));
    EXPECT_EQ(tree.text_bytes(), 4194304u);
    // A shrinking replacement is always taken, even above the limits.
    EXPECT_TRUE(tree.charge_text(big, "ab"));
    EXPECT_EQ(tree.text_bytes(), 2u);
    EXPECT_EQ(tree.text_runs(), 1u);
}

TEST(ShadowTree, TextRunWeight) {
    EXPECT_EQ(text_run_weight(""), 0u);
    // Two words and the blank between them make three runs. The double space further down is still
    // one run, so it gives the same weight.
    EXPECT_EQ(text_run_weight("ab cd"), 3u);
    // One run, plus one for each of the three lead bytes 0xE4. The bytes that follow a lead byte
    // are below 0xE0 and add nothing.
    EXPECT_EQ(text_run_weight("\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80"), 4u);
    EXPECT_EQ(text_run_weight("a  b"), 3u);
    EXPECT_EQ(text_run_weight("  "), 1u);
}

TEST(ShadowTree, AdoptingAnotherIdForARootDropsTheOld) {
    ShadowTree tree;
    FakeRenderer r;
    // A root slot has one id at a time. Adopting body as 8 takes 7 out of the id map, and the node
    // stays in slot 2.
    apply(tree, r, R"([{"op":"el","id":7,"adopt":"body"},{"op":"el","id":8,"adopt":"body"}])");
    EXPECT_FALSE(tree.contains(7));
    EXPECT_EQ(slot_of(tree, 8), 2u);
    EXPECT_FALSE(tree.patchable());
}

TEST(ShadowTree, EventHandlerAttributesNeverEnter) {
    ShadowTree tree;
    FakeRenderer r;
    // The prefix "on" is matched in either case, so "one" is dropped as well. "style" goes to the
    // declaration list and not to the attributes. Entries that are not a pair of strings, such as
    // "junk", ["a"] and ["b",1], are skipped without losing the valid one among them.
    apply(
        tree, r,
        R"([{"op":"el","id":5,"adopt":"html","attrs":[["onclick","x"],["OnLoad","y"],["one","z"],["lang","en"],["style","color:red"]]},
                       {"op":"el","id":6,"tag":"div","attrs":[["ONx","1"],["title","t"],"junk",["a"],["b",1]]}])");
    const ShadowNode& html = tree.live_node(0);
    ASSERT_EQ(html.attributes.size(), 1u);
    EXPECT_EQ(html.attributes[0].first, "lang");
    ASSERT_EQ(html.styles.size(), 1u);
    EXPECT_EQ(html.styles[0].second, "red");
    const ShadowNode& div = tree.live_node(slot_of(tree, 6));
    ASSERT_EQ(div.attributes.size(), 1u);
    EXPECT_EQ(div.attributes[0].first, "title");
}

TEST(ShadowTree, InlineStyleKeepsTheFirst4096) {
    ShadowTree tree;
    std::string text;
    // The names count up from --v0, so keeping the first 4096 makes --v4095 the last one left.
    for (int i = 0; i < 5000; ++i) text += "--v" + std::to_string(i) + ":1;";
    tree.set_inline_style(2, text);
    ASSERT_EQ(tree.live_node(2).styles.size(), 4096u);
    EXPECT_EQ(tree.live_node(2).styles.back().first, "--v4095");
}

TEST(ShadowTree, AttributeChangeBookkeeping) {
    struct Case {
        const char* setup;
        const char* change;
        bool patchable;
        size_t recorded;
    };
    // In HTML a patch can carry src, class and style; in SVG it can carry other names too, which
    // is why width is recorded in the last case. "CLASS" is recorded like "class".
    const Case cases[] = {
        // Detached: nothing changes.
        {R"([{"op":"el","id":1,"tag":"div"}])",
         R"([{"op":"attr","id":1,"name":"title","value":"x"}])", true, 0},
        // Attached HTML element, an attribute the patch cannot carry.
        {R"([{"op":"el","id":1,"tag":"div"},{"op":"el","id":9,"adopt":"body"},{"op":"ins","id":1,"parent":9}])",
         R"([{"op":"attr","id":1,"name":"title","value":"x"}])", false, 0},
        {R"([{"op":"el","id":1,"tag":"div"},{"op":"el","id":9,"adopt":"body"},{"op":"ins","id":1,"parent":9}])",
         R"([{"op":"attr","id":1,"name":"CLASS","value":"x"}])", true, 1},
        {R"([{"op":"el","id":1,"tag":"rect","ns":"svg"},{"op":"el","id":9,"adopt":"body"},{"op":"ins","id":1,"parent":9}])",
         R"([{"op":"attr","id":1,"name":"width","value":"3"}])", true, 1},
    };
    for (const Case& c : cases) {
        ShadowTree tree;
        FakeRenderer r;
        apply(tree, r, c.setup);
        // Building and inserting the elements is itself a change. Taking it here sets patchable
        // back to true and empties the records, so the checks see the one attribute change.
        tree.take_changes();
        apply(tree, r, c.change);
        EXPECT_EQ(tree.patchable(), c.patchable) << c.change;
        EXPECT_EQ(tree.changed_elements().size(), c.recorded) << c.change;
    }
}

TEST(ShadowTree, FirstFatalStopWins) {
    ShadowTree tree;
    FakeRenderer r;
    RendererServices s = r.services();
    // The first stop freezes the tree, sets the reason and clears the pending events. The second
    // returns at once, which is why the log holds a single "clear" and the details a single entry.
    tree.stop_fatal("first detail", "First", s);
    tree.stop_fatal("second detail", "Second", s);
    EXPECT_EQ(tree.reason(), "First");
    EXPECT_EQ(tree.violation_details(), (std::vector<std::string>{"first detail"}));
    EXPECT_EQ(r.log, (std::vector<std::string>{"clear"}));
    EXPECT_TRUE(tree.stopped() && tree.frozen() && tree.fatal() && tree.relayout_pending());
}

TEST(ShadowTree, PruneLayers) {
    ShadowTree tree;
    FakeRenderer r;
    // 1 holds 2; 3 is unrelated.
    apply(
        tree, r,
        R"([{"op":"el","id":100,"adopt":"html"},{"op":"el","id":1,"tag":"div"},{"op":"el","id":2,"tag":"div"},
                       {"op":"el","id":3,"tag":"div"},{"op":"ins","id":1,"parent":100},{"op":"ins","id":2,"parent":1},
                       {"op":"ins","id":3,"parent":100}])");
    // The pairs are the id of the layer this one nests in and its paint position. Layer 2 nests in
    // 1 and spans positions 1 to 5; layer 3 at position 9 is outside that span, so 2 stays at
    // first.
    std::map<int64_t, LayerEntry> layers = {{1, {0, 1}}, {2, {1, 5}}, {3, {0, 9}}, {4, {77, 20}}};
    tree.prune_layers(layers);
    EXPECT_TRUE(layers.contains(2));
    EXPECT_FALSE(layers.contains(4));  // its nest layer is missing
    layers[3].paint_position = 3;      // unrelated layer paints between 1 and 2
    tree.prune_layers(layers);
    // Position 3 lies between 1 and 5, and node 3 is not inside node 1, so the nesting of layer 2
    // no longer holds.
    EXPECT_FALSE(layers.contains(2));
    EXPECT_TRUE(layers.contains(1) && layers.contains(3));
}

TEST(ShadowTree, FreeingReleasesCanvasesAndEventState) {
    ShadowTree tree;
    FakeRenderer r;
    apply(
        tree, r,
        R"([{"op":"el","id":1,"tag":"div"},{"op":"el","id":2,"tag":"canvas"},{"op":"text","id":3,"data":"ab"},
                       {"op":"ins","id":2,"parent":1},{"op":"ins","id":3,"parent":1},{"op":"canvas","id":2,"cmds":[]}])");
    EXPECT_EQ(tree.text_bytes(), 2u);
    r.log.clear();
    apply(tree, r, R"([{"op":"rm","id":1}])");
    // Parents go before children and children in document order. The canvas handle is released
    // just before its own node is forgotten.
    EXPECT_EQ(r.log, (std::vector<std::string>{"forget 1", "release 100", "forget 2", "forget 3"}));
    EXPECT_EQ(tree.text_bytes(), 0u);
    EXPECT_TRUE(tree.canvases().empty());
    EXPECT_EQ(tree.created_count(), 0u);
}

// A stopped tree lets every created node go: those under the roots (with
// their canvases and event state), detached chains, and a chain deeper
// than any recursion would take; the roots keep their ids and lose their
// attributes. A tree that is not stopped keeps all.
TEST(ShadowTree, AStoppedTreeReleasesItsNodes) {
    ShadowTree tree;
    FakeRenderer r;
    // The chain brings 1000 created nodes, and ids 2000, 2001, 3000 and 3001 make it 1004. Id 100
    // is an adopted root and is not counted. Node 3000 is never inserted, so it stands for a
    // detached top with a child.
    apply(tree, r, chain_batch("body", 5000, 1000));
    apply(tree, r,
          R"([{"op":"el","id":100,"adopt":"html","attrs":[["data-v","big"]]},)"
          R"({"op":"style","id":100,"name":"color","value":"red"},)"
          R"({"op":"el","id":2000,"tag":"canvas"},{"op":"ins","id":2000,"parent":100},)"
          R"({"op":"canvas","id":2000,"cmds":[]},{"op":"el","id":2001,"tag":"style"},)"
          R"({"op":"ins","id":2001,"parent":100},{"op":"css","id":2001,"text":"p{}"},)"
          R"({"op":"el","id":3000,"tag":"div"},{"op":"text","id":3001,"data":"ab"},)"
          R"({"op":"ins","id":3001,"parent":3000}])");
    RendererServices s = r.services();
    tree.release_stopped_nodes(s);
    EXPECT_EQ(tree.created_count(), 1004u);  // not stopped: nothing goes
    tree.stop_fatal("detail", "Title", s);
    // The stop has logged its own call, so the log starts anew for the release.
    r.log.clear();
    tree.release_stopped_nodes(s);
    EXPECT_EQ(tree.created_count(), 0u);
    // With no created node left, the slot array shrinks to the roots and the free list is emptied;
    // otherwise 1004 free slots would stay behind.
    EXPECT_EQ(tree.slot_count(), 3u);
    EXPECT_TRUE(tree.free_slots().empty());
    EXPECT_TRUE(tree.canvases().empty());
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "release 100"), 1);
    EXPECT_EQ(std::count_if(r.log.begin(), r.log.end(),
                            [](const std::string& l) { return l.starts_with("forget "); }),
              1004);
    EXPECT_EQ(tree.text_bytes(), 0u);
    EXPECT_EQ(tree.style_rule_count(), 0u);
    EXPECT_EQ(tree.text_total(), 0u);
    EXPECT_TRUE(tree.live_node(0).attributes.empty() && tree.live_node(0).styles.empty());
    // The adopted id still leads to html although its attributes are gone.
    EXPECT_EQ(tree.find(100).index, 0u);
    EXPECT_EQ(tree.live_node(0).children, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(tree.check_consistency(), std::nullopt);
    // The frozen page is all the stopped tree still writes.
    EXPECT_TRUE(tree.serialize_html({}).find("data-mw-badge") != std::string::npos);
}

}  // namespace
}  // namespace shadow

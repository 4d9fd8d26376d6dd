/*
 * Feeds JSON batches of operations to a ShadowTree through apply and checks the resulting nodes,
 * the reported violations and the calls that reach the renderer. The strings apply returns are the
 * violation details of that batch, so an empty V means nothing was reported, which also covers
 * operations that are silently ignored. Operations name nodes by id, while live_node, parent and
 * children work with slots; slot_of turns the first into the second. FakeRenderer logs the calls
 * it gets in order. Tests share no state, but batches within one test build on the same tree.
 */
#include "widget/shadow/tests/fixture.h"

namespace shadow {
namespace {

using testing::apply;
using testing::FakeRenderer;
using testing::slot_of;
using V = std::vector<std::string>;

// A fractional id is cut toward zero, so 12.9 becomes 12 and -12.9 becomes -12, not -13 as
// rounding down would give. 2147483648 is one more than a signed 32-bit integer can hold and
// creates no node, and neither does 3.7e9, an id given as a string, or a missing id.
TEST(ShadowBatch, NodeIdsAreReadAsTruncatedNumbers) {
    ShadowTree tree;
    FakeRenderer r;
    apply(tree, r, R"([{"op":"el","id":2147483648,"tag":"a"},{"op":"el","id":3.7e9,"tag":"a"},
                       {"op":"el","id":12.9,"tag":"a"},{"op":"el","id":-12.9,"tag":"a"},
                       {"op":"el","id":"5","tag":"a"},{"op":"el","tag":"a"}])");
    EXPECT_EQ(tree.created_count(), 2u);
    EXPECT_TRUE(tree.contains(12));
    EXPECT_TRUE(tree.contains(-12));
}

TEST(ShadowBatch, TheFiftyThousandAndFirstNodeIsRefusedSilently) {
    ShadowTree tree;
    FakeRenderer r;
    std::string batch = "[";
    for (int i = 1; i <= 50001; ++i) {
        // Odd ids become elements and even ids comments, so both kinds count toward the same
        // limit. The element branch closes the op string itself and opens a tag key, giving
        // {"op":"el","tag":"i","id":1}, while the other gives {"op":"comment","id":2}.
        batch += R"({"op":")" + std::string(i % 2 ? "el\",\"tag\":\"i" : "comment") + R"(","id":)" +
                 std::to_string(i) + "},";
    }
    // The loop leaves a comma after the last operation; overwriting it closes the array and keeps
    // the JSON valid.
    batch.back() = ']';
    EXPECT_EQ(apply(tree, r, batch), V{});
    EXPECT_EQ(tree.created_count(), 50000u);
    EXPECT_FALSE(tree.contains(50001));
    // Passing the node count drops the one operation but leaves the tree running, unlike the
    // document limit, which stops it.
    EXPECT_FALSE(tree.stopped());
    // Removing one makes room again.
    EXPECT_EQ(apply(tree, r, R"([{"op":"rm","id":3},{"op":"text","id":50001,"data":"x"}])"), V{});
    EXPECT_TRUE(tree.contains(50001));
}

TEST(ShadowBatch, ElementNames) {
    ShadowTree tree;
    FakeRenderer r;
    const std::string long_tag(65, 'a');
    // A tag of 65 characters is refused with a violation, and no node is made for the id, which
    // stays free for the next batch.
    EXPECT_EQ(apply(tree, r, R"([{"op":"el","id":1,"tag":")" + long_tag + R"("}])"),
              V{"element name"});
    EXPECT_FALSE(tree.contains(1));
    EXPECT_EQ(apply(tree, r, R"([{"op":"el","id":1,"tag":"DIV"},{"op":"el","id":1,"tag":"p"}])"),
              V{});
    // The tag is stored in lower case. The second operation reuses id 1 with another tag and is
    // ignored without a report, so the first node stays.
    EXPECT_EQ(tree.live_node(slot_of(tree, 1)).tag, "div");
}

TEST(ShadowBatch, InsertDetachMoveAndCycles) {
    ShadowTree tree;
    FakeRenderer r;
    apply(
        tree, r,
        R"([{"op":"el","id":100,"adopt":"html"},{"op":"el","id":1,"tag":"div"},{"op":"el","id":2,"tag":"div"},
                       {"op":"el","id":3,"tag":"span"},{"op":"ins","id":1,"parent":100},{"op":"ins","id":2,"parent":1},{"op":"ins","id":3,"parent":1,"before":2}])");
    // Node 1 is moved and detached below but not removed, so its slot can be kept for the whole
    // test.
    const uint32_t s1 = slot_of(tree, 1);
    // The children are slots in document order. Node 3 was inserted last but names 2 as its
    // "before" sibling, so it comes first.
    EXPECT_EQ(tree.live_node(s1).children,
              (std::vector<uint32_t>{slot_of(tree, 3), slot_of(tree, 2)}));
    // Parent 0 detaches and keeps the node.
    apply(tree, r, R"([{"op":"ins","id":2,"parent":0}])");
    EXPECT_FALSE(tree.live_node(slot_of(tree, 2)).parent);
    apply(tree, r, R"([{"op":"ins","id":2,"parent":3}])");
    // Node 2 hangs under 3, which is still under 1 and the html root, so being attached is found
    // through the whole chain of parents and not just the direct one.
    EXPECT_TRUE(tree.is_attached(slot_of(tree, 2)));
    // Under its own descendant: left detached, nothing reported.
    EXPECT_EQ(apply(tree, r, R"([{"op":"ins","id":1,"parent":2}])"), V{});
    EXPECT_FALSE(tree.live_node(s1).parent);
    // Roots never move; a text node is no parent.
    apply(
        tree, r,
        R"([{"op":"text","id":9,"data":"x"},{"op":"ins","id":1,"parent":9},{"op":"el","id":8,"adopt":"head"},{"op":"ins","id":8,"parent":1}])");
    EXPECT_FALSE(tree.live_node(s1).parent);
    // These numbers are slots, not ids: slot 1 is the adopted head and slot 0 the html root. The
    // parent must hold the value 0 here, which differs from having no parent.
    EXPECT_EQ(tree.live_node(1).parent, 0u);
}

// A parent's children stay in order while children leave and join at
// either end and in the middle.
TEST(ShadowBatch, ChildrenLeaveAndJoinAtBothEndsInOrder) {
    ShadowTree tree;
    FakeRenderer r;
    // The array is left open on purpose so the loop can append operations; the closing bracket is
    // added when the batch is applied.
    std::string make =
        R"([{"op":"el","id":100,"adopt":"html"},{"op":"el","id":1,"tag":"div"},{"op":"ins","id":1,"parent":100})";
    for (int i = 10; i < 20; ++i)
        make += R"(,{"op":"el","id":)" + std::to_string(i) + R"(,"tag":"p"},{"op":"ins","id":)" +
                std::to_string(i) + R"(,"parent":1})";
    apply(tree, r, make + "]");
    const uint32_t div = slot_of(tree, 1);
    // Translates the child slots back to ids, reading the tree anew on each call so that it shows
    // the order after the latest batch.
    auto ids = [&] {
        std::vector<int64_t> out;
        for (const uint32_t c : tree.live_node(div).children) out.push_back(tree.live_node(c).id);
        return out;
    };
    // The first ones leave, one joins before the new first, the last leaves,
    // one moves from the middle to the end.
    apply(tree, r,
          R"([{"op":"rm","id":10},{"op":"rm","id":11},{"op":"rm","id":12},{"op":"rm","id":13},
                       {"op":"rm","id":14},{"op":"rm","id":15},{"op":"el","id":30,"tag":"i"},
                       {"op":"ins","id":30,"parent":1,"before":16},{"op":"rm","id":19},{"op":"ins","id":17,"parent":1}])");
    // After six removals 16, 17, 18, 19 remain. Node 30 goes before 16, 19 leaves, and 17,
    // inserted again without "before", moves to the end: 30, 16, 18, 17.
    EXPECT_EQ(ids(), (std::vector<int64_t>{30, 16, 18, 17}));
    EXPECT_EQ(tree.check_consistency(), std::nullopt);
    apply(tree, r,
          R"([{"op":"rm","id":30},{"op":"rm","id":16},{"op":"rm","id":18},{"op":"rm","id":17},
                       {"op":"el","id":31,"tag":"i"},{"op":"ins","id":31,"parent":1}])");
    // Removing all four children empties the list, and the next insert must start it afresh with
    // no trace of the old ones.
    EXPECT_EQ(ids(), (std::vector<int64_t>{31}));
    EXPECT_EQ(tree.check_consistency(), std::nullopt);
}

TEST(ShadowBatch, NestingLimit) {
    ShadowTree tree;
    FakeRenderer r;
    // A chain of 1023 elements: the html root and 1022 below it.
    const std::string batch = testing::chain_batch("html", 5000, 1022);
    EXPECT_EQ(apply(tree, r, batch), V{});
    EXPECT_EQ(
        apply(tree, r, R"([{"op":"el","id":2000,"tag":"i"},{"op":"ins","id":2000,"parent":1022}])"),
        V{});
    // Counting the html root as 1, node 1022 sits at depth 1023, so node 2000 lands on 1024, the
    // deepest level allowed.
    EXPECT_TRUE(tree.is_attached(slot_of(tree, 2000)));
    EXPECT_EQ(
        apply(tree, r, R"([{"op":"el","id":2001,"tag":"i"},{"op":"ins","id":2001,"parent":2000}])"),
        V{"tree depth"});
    // Only the insert fails. The element itself was created in the same batch and stays in the
    // tree without a parent, ready for the next step.
    EXPECT_FALSE(tree.live_node(slot_of(tree, 2001)).parent);
    // A subtree counts with its height.
    EXPECT_EQ(
        apply(tree, r, R"([{"op":"el","id":2002,"tag":"i"},{"op":"ins","id":2002,"parent":2001},
                                 {"op":"ins","id":2001,"parent":1022}])"),
        V{"tree depth"});
    // Node 2001 now has 2002 below it and so has height 2. Under 1022 that would reach 1023 + 2 =
    // 1025 and is refused; under 1021 it reaches 1022 + 2 = 1024 and fits.
    EXPECT_EQ(apply(tree, r, R"([{"op":"ins","id":2001,"parent":1021}])"), V{});
}

TEST(ShadowBatch, AttributeViolations) {
    ShadowTree tree;
    FakeRenderer r;
    apply(tree, r, R"([{"op":"el","id":1,"tag":"div"}])");
    const std::string long_name(100, '-');
    // Both bad attributes are reported in operation order and the batch goes on, so the title
    // after them is still set. The 100-byte name appears in its report cut to 64 bytes.
    EXPECT_EQ(apply(tree, r,
                    R"([{"op":"attr","id":1,"name":"onclick","value":"x"},
                                 {"op":"attr","id":1,"name":")" +
                        long_name + R"(","value":"x"},
                                 {"op":"attr","id":1,"name":"title","value":"ok"}])"),
              (V{"attribute onclick", "attribute " + std::string(64, '-')}));
    EXPECT_EQ(*tree.live_node(slot_of(tree, 1)).attribute("title"), "ok");
    // A cut inside a character backs up to the character's start.
    const std::string name = std::string(63, 'a') + "\xC3\xA9";
    EXPECT_EQ(apply(tree, r, R"([{"op":"attr","id":1,"name":")" + name + R"(","value":"x"}])"),
              V{"attribute " + std::string(63, 'a')});
}

TEST(ShadowBatch, AttributeAndDeclarationCounts) {
    ShadowTree tree;
    FakeRenderer r;
    std::string batch = R"([{"op":"el","id":1,"tag":"div"})";
    // Fills the element with exactly 4096 attributes and 4096 style declarations, which are
    // counted apart and still accepted.
    for (int i = 0; i < 4096; ++i) {
        batch += R"(,{"op":"attr","id":1,"name":"a)" + std::to_string(i) + R"(","value":""})";
        batch += R"(,{"op":"style","id":1,"name":"--s)" + std::to_string(i) + R"(","value":"1"})";
    }
    batch += "]";
    EXPECT_EQ(apply(tree, r, batch), V{});
    // With both lists full, a new name is refused, while a7 and --s7 already exist and can still
    // be given new values.
    EXPECT_EQ(
        apply(
            tree, r,
            R"([{"op":"attr","id":1,"name":"new","value":""},{"op":"attr","id":1,"name":"a7","value":"z"},
                                 {"op":"style","id":1,"name":"--new","value":"1"},{"op":"style","id":1,"name":"--s7","value":"2"},
                                 {"op":"prop","id":1,"name":"checked","value":true}])"),
        (V{"attribute count", "declaration count"}));
    const ShadowNode& n = tree.live_node(slot_of(tree, 1));
    EXPECT_EQ(*n.attribute("a7"), "z");
    // The 4096 attributes plus checked: setting the property adds its attribute even though the
    // attr operation is already at its limit.
    EXPECT_EQ(n.attributes.size(), 4097u);
}

TEST(ShadowBatch, StyleDeclarations) {
    ShadowTree tree;
    FakeRenderer r;
    EXPECT_EQ(apply(tree, r, R"([{"op":"el","id":1,"tag":"div"},
        {"op":"style","id":1,"name":"Color","value":"red","important":true},
        {"op":"style","id":1,"name":"--Keep","value":"1"},
        {"op":"style","id":1,"name":"a b","value":"1"},
        {"op":"style","id":1,"name":"--Keep","value":"","important":true},
        {"op":"style","id":0,"name":"x","value":"1"}])"),
              V{"property name"});
    const ShadowNode& n = tree.live_node(slot_of(tree, 1));
    // The declaration --Keep is gone because an empty value removes it, even with the important
    // flag set. The name with a space was refused, and the style for the unknown id 0 did nothing
    // and was not reported.
    ASSERT_EQ(n.styles.size(), 1u);
    // The property name is lowered, and the important flag is kept as part of the value's text.
    EXPECT_EQ(n.styles[0], (NameValue{"color", "red !important"}));
    // The root cannot override the host's theme variables.
    apply(
        tree, r,
        R"([{"op":"el","id":5,"adopt":"html"},{"op":"style","id":5,"name":"--mv-theme-bg-color","value":"red"},
                       {"op":"style","id":5,"name":"--mine","value":"1"}])");
    // Slot 0 is the html root, here known to operations as id 5.
    ASSERT_EQ(tree.live_node(0).styles.size(), 1u);
    EXPECT_EQ(tree.live_node(0).styles[0].first, "--mine");
}

TEST(ShadowBatch, TextsDataAndStyleSheets) {
    ShadowTree tree;
    FakeRenderer r;
    // 4194300 bytes are accepted as one text; the 6 bytes of the second would make 4194306 and are
    // refused.
    const std::string big(4194300, 'x');
    EXPECT_EQ(
        apply(tree, r,
              R"([{"op":"text","id":1,"data":")" + big + R"("},{"op":"text","id":2,"data":"123456"},
                                 {"op":"data","id":1,"data":"short"},{"op":"comment","id":3,"data":"c"},
                                 {"op":"data","id":3,"data":"any"}])"),
        V{"text limit"});
    EXPECT_FALSE(tree.contains(2));
    EXPECT_EQ(tree.live_node(slot_of(tree, 1)).text, "short");
    // Replacing the text of node 1 gives back its old size, leaving the 5 bytes of "short". The
    // comment's data is not counted here.
    EXPECT_EQ(tree.text_bytes(), 5u);
    // Rules are counted by opening braces, so this text counts as 16384 rules without being valid
    // CSS.
    std::string rules(16384, '{');
    EXPECT_EQ(
        apply(tree, r,
              R"([{"op":"el","id":4,"tag":"style"},{"op":"css","id":4,"text":")" + rules + R"("},
                                 {"op":"el","id":5,"tag":"style"},{"op":"css","id":5,"text":"{"},
                                 {"op":"css","id":4,"text":"{}"},{"op":"css","id":5,"text":"{{"}])"),
        V{"stylesheet limit"});
    // The first sheet fills the limit, so one more brace in the second is refused. Replacing the
    // first by "{}" frees its count, after which "{{" fits: 1 + 2 = 3.
    EXPECT_EQ(tree.style_rule_count(), 3u);
}

TEST(ShadowBatch, PropertiesAndCalls) {
    ShadowTree tree;
    FakeRenderer r;
    apply(
        tree, r,
        R"([{"op":"el","id":1,"tag":"input"},{"op":"el","id":2,"tag":"textarea"},{"op":"text","id":3,"data":"old"},
        {"op":"ins","id":3,"parent":2},{"op":"el","id":4,"tag":"select"},
        {"op":"el","id":5,"tag":"option","attrs":[["selected",""]]},{"op":"el","id":6,"tag":"option"},{"op":"el","id":7,"tag":"option"},
        {"op":"ins","id":5,"parent":4},{"op":"ins","id":6,"parent":4},{"op":"ins","id":7,"parent":4}])");
    // Drops what the setup logged, so the log checked below belongs to the properties and calls
    // alone.
    r.log.clear();
    apply(
        tree, r,
        R"([{"op":"prop","id":1,"name":"value","value":{"a":1}},{"op":"prop","id":2,"name":"value","value":"typed"},
        {"op":"prop","id":1,"name":"checked","value":true},{"op":"prop","id":1,"name":"checked","value":true},
        {"op":"prop","id":4,"name":"selectedIndex","value":2.5},{"op":"prop","id":1,"name":"scrollTop","value":5},
        {"op":"call","id":1,"method":"show"},{"op":"call","id":1,"method":"showModal"},{"op":"call","id":1,"method":"focus"}])");
    const ShadowNode& input = tree.live_node(slot_of(tree, 1));
    // A value that is not a string is stored as its JSON text.
    EXPECT_EQ(*input.attribute("value"), R"({"a":1})");
    EXPECT_EQ(std::count_if(input.attributes.begin(), input.attributes.end(),
                            [](auto& a) { return a.first == "checked"; }),
              1);
    // Both show and showModal set the open attribute, and the second call must not add it again.
    EXPECT_EQ(std::count_if(input.attributes.begin(), input.attributes.end(),
                            [](auto& a) { return a.first == "open"; }),
              1);
    const ShadowNode& area = tree.live_node(slot_of(tree, 2));
    // Setting the value of a textarea replaces its content: the text is held on the element and
    // the child text node is detached.
    EXPECT_EQ(area.text, "typed");
    EXPECT_TRUE(area.children.empty());
    EXPECT_FALSE(tree.live_node(slot_of(tree, 3)).parent);
    // The detached node still exists and its "old" still counts, next to the 5 bytes of "typed".
    EXPECT_EQ(tree.text_bytes(), 3u + 5u);
    // The index 2.5 is cut to 2, which picks the third option, node 7. The selected attribute that
    // node 5 was created with has to go, or two options would be selected.
    EXPECT_EQ(tree.live_node(slot_of(tree, 5)).attribute("selected"), nullptr);
    EXPECT_NE(tree.live_node(slot_of(tree, 7)).attribute("selected"), nullptr);
    // Value changes and focus reach the renderer; checked, selectedIndex, scrollTop, show and
    // showModal leave no entry in its log.
    EXPECT_EQ(r.log, (V{"sync 1 {\"a\":1}", "sync 2 typed", "call 1 focus"}));
    apply(
        tree, r,
        R"([{"op":"call","id":1,"method":"close"},{"op":"prop","id":1,"name":"checked","value":1}])");
    EXPECT_EQ(input.attribute("open"), nullptr);
    // The number 1 does not count as true for checked, so it removes the attribute.
    EXPECT_EQ(input.attribute("checked"), nullptr);
}

TEST(ShadowBatch, LayoutDirtySkipsCanvasCallsAndScrolling) {
    struct Case {
        const char* op;
        bool dirty;
    };
    // An operation with an unknown name still marks the layout dirty, while focus and scrolling do
    // not.
    const Case cases[] = {
        {R"({"op":"attr","id":1,"name":"title","value":"x"})", true},
        {R"({"op":"call","id":1,"method":"focus"})", false},
        {R"({"op":"prop","id":1,"name":"scrollLeft","value":3})", false},
        {R"({"op":"prop","id":1,"name":"value","value":"3"})", true},
        {R"({"op":"nonsense","id":1})", true},
    };
    for (const Case& c : cases) {
        ShadowTree tree;
        FakeRenderer r;
        apply(tree, r, R"([{"op":"el","id":1,"tag":"div"}])");
        // Creating the element is itself a change, so the flag is reset to let the case's
        // operation alone decide it.
        tree.clear_layout_dirty();
        apply(tree, r, std::string("[") + c.op + "]");
        EXPECT_EQ(tree.layout_dirty(), c.dirty) << c.op;
    }
}

TEST(ShadowBatch, Canvases) {
    ShadowTree tree;
    FakeRenderer r;
    apply(tree, r, R"([{"op":"el","id":1,"tag":"canvas","attrs":[["width","  40px"]]},
                       {"op":"el","id":2,"tag":"canvas","attrs":[["width","x40"]]},
                       {"op":"el","id":3,"tag":"canvas","ns":"svg"},
                       {"op":"canvas","id":1,"cmds":[[1,"fillRect"]]},{"op":"canvas","id":3,"cmds":[]}])");
    // Leading spaces and a trailing unit are tolerated, so "  40px" gives 40.
    EXPECT_EQ(tree.canvases().at(1).width, 40);
    // An element named canvas in the svg namespace gets no canvas, even when a canvas operation
    // names it.
    EXPECT_FALSE(tree.canvases().contains(3));
    EXPECT_EQ(r.log, (V{"create 1 40x150", "send init", "run 1 fillRect", "send fillRect",
                        "changed 100"}));
    r.log.clear();
    apply(tree, r, R"([{"op":"canvas","id":2}])");
    // "x40" does not start with a number, so the width falls back to the default of 300. The
    // operation has no cmds and still creates the canvas.
    EXPECT_EQ(tree.canvases().at(2).width, 300);
    EXPECT_TRUE(tree.layout_dirty());
    // A resize by attribute goes to the canvas at once.
    r.log.clear();
    apply(tree, r, R"([{"op":"attr","id":1,"name":"height","value":"-5"}])");
    // A negative size becomes 0 and does not fall back to the default height of 150.
    EXPECT_EQ(tree.canvases().at(1).height, 0);
    EXPECT_EQ(r.log, (V{"send resize"}));
}

TEST(ShadowBatch, SixtyFifthCanvasDoesNothing) {
    ShadowTree tree;
    FakeRenderer r;
    std::string batch = "[";
    for (int i = 1; i <= 65; ++i) {
        batch += R"({"op":"el","id":)" + std::to_string(i) +
                 R"(,"tag":"canvas"},{"op":"canvas","id":)" + std::to_string(i) + "},";
    }
    batch.back() = ']';
    apply(tree, r, batch);
    // The first 64 canvases are kept; the last one is left out without disturbing them.
    EXPECT_EQ(tree.canvases().size(), 64u);
    EXPECT_FALSE(tree.canvases().contains(65));
}

TEST(ShadowBatch, CanvasDrawingAnotherCanvasSeesItFirst) {
    ShadowTree tree;
    FakeRenderer r;
    // Canvas 1 draws from canvas 2 before the batch has even created that element, so drawing has
    // to wait until the other operations are done; that is also why canvas 2 already has width 10.
    // In the log, "run 2" and "drawImage:1" use the numbers given at creation, not node ids:
    // canvas 2 is number 1 with handle 100, canvas 1 is number 2 with handle 101.
    apply(tree, r, R"([{"op":"el","id":1,"tag":"canvas"},
        {"op":"canvas","id":1,"cmds":[[0,"drawImage",{"n":2}]]},
        {"op":"el","id":2,"tag":"canvas"},{"op":"attr","id":2,"name":"width","value":"10"},
        {"op":"attr","id":9,"name":"x","value":"1"},
        {"op":"canvas","id":2,"cmds":[[0,"fillRect"]]}])");
    // Canvas 2 is made and drawn first, so it gets the first number and
    // handle; canvas 1 then finds it.
    EXPECT_EQ(r.log, (V{"create 2 10x150", "send init", "run 1 fillRect", "send fillRect",
                        "changed 100", "create 1 300x150", "send init", "run 2 drawImage:1",
                        "send drawImage:1", "changed 101"}));
}

TEST(ShadowBatch, DocumentLimitStopsTheWidget) {
    ShadowTree tree;
    FakeRenderer r;
    const std::string chunk(16777216, 'a');
    std::string batch = "[";
    for (int i = 1; i <= 3; ++i) {
        batch += R"({"op":"el","id":)" + std::to_string(i) + R"(,"tag":"div","attrs":[["title",")" +
                 chunk + R"("]]},)";
    }
    batch +=
        R"({"op":"el","id":4,"tag":"div","attrs":[["title","b"]]},{"op":"el","id":5,"tag":"div","attrs":[["title",")" +
        chunk + R"("]]},
                {"op":"rm","id":1},{"op":"attr","id":2,"name":"x","value":"1"}])";
    const V details = apply(tree, r, batch);
    ASSERT_EQ(details.size(), 0u);  // the detail goes to the violation list of the tree
    EXPECT_TRUE(tree.stopped());
    EXPECT_EQ(tree.reason(), "Document limit exceeded");
    // Attribute names count as well as values: three times 16777216 + 5 for "title" is 50331663,
    // and "title" with "b" adds 6, giving 50331669. The refused element would add another
    // 16777221, for 67108890 in all, just past 64 MiB (67108864).
    EXPECT_EQ(
        tree.violation_details(),
        V{"tree limit: 50331669 bytes of text, attributes and styles, 16777221 more in one op"});
    // Nothing after the refused operation runs: node 1 is not removed and node 2 gets no x, so the
    // tree stays as it was when it stopped.
    EXPECT_TRUE(tree.contains(1));
    EXPECT_FALSE(tree.contains(5));
    EXPECT_EQ(tree.live_node(slot_of(tree, 2)).attribute("x"), nullptr);
    // Stopping tells the renderer to clear, and this is the one call it receives.
    EXPECT_EQ(r.log, V{"clear"});
    EXPECT_TRUE(
        tree.serialize_html({}).starts_with("<!DOCTYPE html><html data-mw-frozen=\"fatal\">"));
}

// A tree under a budget of page text refuses the operation that would
// pass it and stops with the budget's texts; text that was replaced or
// removed is counted out before that (the running estimate only grows),
// and what the renderer is told it holds is the same count.
TEST(ShadowBatch, ATextBudgetStopsTheTreeBeforeItHoldsMore) {
    // Two values of 3000 bytes fit with room for their names; a third brings the values alone to
    // 9000.
    constexpr uint64_t kLimit = 8000;
    const std::string value(3000, 'v');
    auto attr = [&](int id) {
        return R"({"op":"el","id":)" + std::to_string(id) + R"(,"tag":"p","attrs":[["title",")" +
               value + R"("]]})";
    };
    ShadowTree tree;
    // The second field becomes the violation detail and the third the reason given by the stopped
    // tree.
    tree.set_text_budget({kLimit, "renderer memory: too much", "Renderer memory exceeded"});
    FakeRenderer r;
    EXPECT_EQ(apply(tree, r, "[" + attr(1) + "," + attr(2) + "]"), V{});
    // Each value replaced many times over: the estimate passes the budget,
    // the true count does not.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(
            apply(tree, r, R"([{"op":"attr","id":1,"name":"title","value":")" + value + R"("}])"),
            V{});
    }
    EXPECT_FALSE(tree.stopped());
    // The values alone are 6000 bytes and the attribute names come on top, hence a strict lower
    // bound. Twenty replacements wrote 60000 bytes in total, none of which may remain counted.
    EXPECT_GT(tree.held_text(), 6000u);
    EXPECT_LE(tree.held_text(), kLimit);
    // The third value passes it: refused, and the tree stops.
    apply(tree, r, "[" + attr(3) + "]");
    EXPECT_TRUE(tree.stopped());
    EXPECT_FALSE(tree.contains(3));
    EXPECT_EQ(tree.reason(), "Renderer memory exceeded");
    EXPECT_EQ(tree.violation_details(), V{"renderer memory: too much"});
    EXPECT_EQ(r.log, V{"clear"});
}

TEST(ShadowBatch, WithoutATextBudgetOnlyTheDocumentLimitCounts) {
    ShadowTree tree;
    FakeRenderer r;
    // This single value is 1 MiB, far more than the budget in the test before, and is accepted
    // because no budget was set.
    apply(tree, r,
          R"([{"op":"el","id":1,"tag":"p","attrs":[["title",")" + std::string(1 << 20, 'v') +
              R"("]]}])");
    EXPECT_FALSE(tree.stopped());
    EXPECT_TRUE(tree.contains(1));
}

TEST(ShadowBatch, OversizedOrMalformedBatchesAreRefusedWhole) {
    ShadowTree tree;
    FakeRenderer r;
    std::string batch = "[";
    for (int i = 0; i < 200001; ++i) batch += R"({"op":"el","id":1,"tag":"a"},)";
    batch.back() = ']';
    // The operations are counted before the first one runs. Otherwise node 1 would exist and the
    // layout would be dirty.
    EXPECT_EQ(apply(tree, r, batch), V{"ops limit: 200001 operations in one batch"});
    EXPECT_EQ(tree.created_count(), 0u);
    EXPECT_FALSE(tree.layout_dirty());
    // A batch must be an array; a lone operation object is dropped without a violation.
    EXPECT_EQ(apply(tree, r, R"({"op":"el","id":1,"tag":"a"})"), V{});
    EXPECT_EQ(tree.created_count(), 0u);
}

}  // namespace
}  // namespace shadow

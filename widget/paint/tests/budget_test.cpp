/*
 * Drives the paint budget against a fake document held in memory and checks the counts, the
 * entries and the event text it leaves behind. A test adds elements to the host, switches the
 * budget on with a policy call that counts at once, then changes the document, the running
 * animations or the flags and calls `check_budgets` again. The state keeps its counts between
 * checks, while the host keeps the events and the paint-limited mark that halts later checks.
 */
#include "widget/paint/budget.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace paint {
namespace {

// A document of elements under one root (element 0). Element i carries node
// id `node` (0 for none); children in order.
class FakeBudgetHost : public BudgetHost {
  public:
    struct Element {
        uint8_t kind = 0;
        PseudoBox pseudo = PseudoBox::None;
        bool none = false;
        int64_t node = 0;
        std::vector<uint32_t> children;
        ElementPaintInputs inputs;
    };
    // The root is there from the start with node id 0, so it makes no budget entry and the first
    // `add()` returns 1.
    std::vector<Element> elements{Element{}};
    bool loaded = true;
    bool stopped = false;
    double now = 1;
    std::vector<HeavyAnimation> running;
    std::map<int64_t, float> layer_opacity;
    std::vector<std::string> events;
    int paint_limited = 0;
    int cleanups = 0;
    int rebuilds = 0;
    int signature_queries = 0;

    uint32_t add(int64_t node, uint32_t parent = 0) {
        Element e;
        e.node = node;
        elements.push_back(e);
        const auto index = static_cast<uint32_t>(elements.size() - 1);
        // The parent is looked up after the push, since growing the vector can move the elements.
        elements[parent].children.push_back(index);
        return index;
    }
    // The reference points into `elements` and is good only until the next `add()`, so fetch it
    // again after adding.
    ElementPaintInputs& inputs(uint32_t e) { return elements[e].inputs; }

    bool halted() const override { return stopped || paint_limited > 0; }
    double now_seconds() const override { return now; }
    // A simple signature from the list's length, node ids and name lengths: one `pulse` on node 1
    // gives 1 * 31 + 1 + 5 = 37, and an empty list gives 0. Animation ids, kinds and backdrop
    // flags are left out, so a test that changes just those leaves the signature as it was. A null
    // `list` asks for the signature alone.
    uint64_t heavy_animations(double, std::vector<HeavyAnimation>* list) override {
        ++signature_queries;
        uint64_t h = running.size();
        for (const HeavyAnimation& a : running)
            h = h * 31 + static_cast<uint64_t>(a.node) + a.name.size();
        if (list) *list = running;
        return h;
    }
    std::optional<uint32_t> root_element() const override {
        return loaded ? std::optional<uint32_t>(0) : std::nullopt;
    }
    uint8_t kind(uint32_t e) const override { return elements.at(e).kind; }
    PseudoBox pseudo(uint32_t e) const override { return elements.at(e).pseudo; }
    bool display_none(uint32_t e) const override { return elements.at(e).none; }
    int64_t node_id(uint32_t e) const override { return elements.at(e).node; }
    std::vector<uint32_t> children(uint32_t e) const override { return elements.at(e).children; }
    ElementPaintInputs paint_inputs(uint32_t e) const override { return elements.at(e).inputs; }
    std::optional<float> hot_layer_opacity(int64_t node) const override {
        const auto it = layer_opacity.find(node);
        return it == layer_opacity.end() ? std::nullopt : std::optional<float>(it->second);
    }
    void queue_event(json::JsonValue event) override { events.push_back(json::to_string(event)); }
    void set_paint_limited() override { ++paint_limited; }
    void clean_up_after_violation() override { ++cleanups; }
    void rebuild_after_violation(double) override { ++rebuilds; }
};

struct BudgetTest : ::testing::Test {
    FakeBudgetHost host;
    BudgetState state;

    // Adds half-transparent boxes under the root with consecutive node ids. A second call needs a
    // `first` past the ids in use, because the budget's keys are made from them.
    void faded(int count, int64_t first = 1) {
        for (int k = 0; k < count; ++k) host.inputs(host.add(first + k)).opacity = 0.5f;
    }
    void strict(bool reports = true) { set_budget_policy(state, host, true, reports); }
};

TEST_F(BudgetTest, SixteenHeavyBoxesAreAllowedTheSeventeenthStopsPainting) {
    faded(16);
    strict();
    EXPECT_EQ(state.budget.heavy_count, 16);
    EXPECT_EQ(host.events, std::vector<std::string>{R"({"type":"paint","heavy":16,"backdrop":0})"});
    EXPECT_EQ(host.paint_limited, 0);

    faded(1, 17);
    // New elements enter the counts through a recount, so a test that edits the document has to
    // ask for one.
    state.recount_requested = true;
    check_budgets(state, host);
    // One report from `strict()`, then the report of 17 and the limit event: the count goes out
    // before the stop.
    ASSERT_EQ(host.events.size(), 3u);
    EXPECT_EQ(host.events[1], R"({"type":"paint","heavy":17,"backdrop":0})");
    EXPECT_EQ(host.events[2], R"({"type":"limit","code":"paint-limit","count":17})");
    EXPECT_EQ(host.paint_limited, 1);
    EXPECT_EQ(host.cleanups, 1);
    EXPECT_EQ(host.rebuilds, 1);

    // Once stopped, nothing more is counted or sent.
    state.recount_requested = true;
    check_budgets(state, host);
    EXPECT_EQ(host.events.size(), 3u);
}

TEST_F(BudgetTest, BackdropBoxesCountTwice) {
    // A backdrop filter makes its box both heavy and backdrop, so the counts are 3 and 3: within
    // 16 but over 2.
    for (int k = 0; k < 3; ++k) host.inputs(host.add(1 + k)).has_backdrop_filter = true;
    strict(false);
    EXPECT_EQ(host.events,
              std::vector<std::string>{R"({"type":"limit","code":"backdrop-limit","count":3})"});

    // 17 heavy boxes of which 3 have backdrop filters: the paint limit.
    FakeBudgetHost many;
    BudgetState other;
    for (int k = 0; k < 17; ++k) {
        auto& in = many.inputs(many.add(1 + k));
        in.opacity = 0.5f;
        in.has_backdrop_filter = k < 3;
    }
    // Both limits are passed here, 17 over 16 and 3 over 2, yet a single event goes out and the
    // paint limit wins.
    set_budget_policy(other, many, true, false);
    EXPECT_EQ(many.events,
              std::vector<std::string>{R"({"type":"limit","code":"paint-limit","count":17})"});
}

// The button exemption covers opacity alone: a disabled or active button may fade, but a blurred
// shadow still makes it heavy. A later shadow in the list can decide, a keyword blur counts for
// nothing even with a value stored, and a calc() blur has to be finite.
TEST_F(BudgetTest, WhatMakesABoxHeavy) {
    using Form = ShadowBlur::Form;
    struct Case {
        const char* name;
        void (*set)(ElementPaintInputs&);
        bool heavy;
    };
    const Case cases[] = {
        {"plain", [](ElementPaintInputs&) {}, false},
        {"faded", [](ElementPaintInputs& in) { in.opacity = 0.4f; }, true},
        {"NaN opacity",
         [](ElementPaintInputs& in) { in.opacity = std::numeric_limits<float>::quiet_NaN(); },
         false},
        {"disabled faded button",
         [](ElementPaintInputs& in) {
             in.button = in.disabled_attribute = true;
             in.opacity = 0.4f;
         },
         false},
        {"active faded button",
         [](ElementPaintInputs& in) {
             in.button = in.active = true;
             in.opacity = 0.4f;
         },
         false},
        {"disabled button with a blurred shadow",
         [](ElementPaintInputs& in) {
             in.button = in.disabled_attribute = true;
             in.opacity = 0.4f;
             in.shadow_blurs = {{Form::Number, 4}};
         },
         true},
        {"shadow without blur",
         [](ElementPaintInputs& in) {
             in.shadow_blurs = {{Form::Number, 0}};
         },
         false},
        {"second shadow blurred",
         [](ElementPaintInputs& in) {
             in.shadow_blurs = {{Form::Number, 0}, {Form::Number, 3}};
         },
         true},
        {"keyword blur",
         [](ElementPaintInputs& in) {
             in.shadow_blurs = {{Form::Keyword, 5}};
         },
         false},
        {"calc blur",
         [](ElementPaintInputs& in) {
             in.shadow_blurs = {{Form::Calc, 2}};
         },
         true},
        {"calc blur not finite",
         [](ElementPaintInputs& in) {
             in.shadow_blurs = {{Form::Calc, std::numeric_limits<double>::infinity()}};
         },
         false},
        {"filter", [](ElementPaintInputs& in) { in.has_filter = true; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElementPaintInputs inputs;
        c.set(inputs);
        const auto [heavy, backdrop] = element_box_flags(element_paint_facts(inputs), std::nullopt);
        EXPECT_EQ(heavy, c.heavy);
        EXPECT_FALSE(backdrop);
    }
    // A hot node's layer opacity stands in for its own.
    ElementPaintInputs faded;
    faded.opacity = 0.5f;
    // The layer value replaces the element's own in both directions: 0.5 makes an opaque element
    // heavy, and 1 makes a faded one not heavy.
    EXPECT_TRUE(element_box_flags(element_paint_facts(ElementPaintInputs{}), 0.5f).first);
    EXPECT_FALSE(element_box_flags(element_paint_facts(faded), 1.0f).first);
}

TEST_F(BudgetTest, TheWalkCountsBoxesWithNodeIds) {
    // Counted: 1, and 1's ::before with a blur filter on its own key.
    const uint32_t a = host.add(1);
    host.inputs(a).opacity = 0.5f;
    // A pseudo box carries no node id of its own and takes its parent's: key 1 * 4 + 1 = 5.
    const uint32_t before = host.add(0, a);
    host.elements[before].pseudo = PseudoBox::Before;
    host.inputs(before).has_filter = true;
    // Not counted: no node id, nor its ::after box; a faded box under a
    // display:none ancestor; a text node's subtree.
    const uint32_t anonymous = host.add(0);
    host.inputs(anonymous).opacity = 0.5f;
    const uint32_t after = host.add(0, anonymous);
    host.elements[after].pseudo = PseudoBox::After;
    host.inputs(after).has_filter = true;
    const uint32_t hidden = host.add(5);
    host.elements[hidden].none = true;
    host.inputs(host.add(6, hidden)).opacity = 0.5f;
    const uint32_t text = host.add(7);
    // Kinds above 22 are not elements, so 26 keeps this box out despite its node id and opacity.
    host.elements[text].kind = 26;
    host.inputs(text).opacity = 0.5f;
    strict();
    EXPECT_EQ(state.budget.heavy_count, 2);
    EXPECT_TRUE(state.budget.entries.contains(4));      // node 1
    EXPECT_TRUE(state.budget.entries.contains(4 + 1));  // its ::before
    EXPECT_EQ(state.budget.entries.size(), 2u);
}

TEST_F(BudgetTest, ReportsFollowCountChanges) {
    faded(2);
    strict();
    EXPECT_EQ(host.events.size(), 1u);
    check_budgets(state, host);  // nothing changed
    EXPECT_EQ(host.events.size(), 1u);
    // Writes straight into the budget under a key no element here has (node 3, key 12), so the
    // count moves without a recount.
    set_box_flags(state.budget, 3 * 4, true, false);
    check_budgets(state, host);
    EXPECT_EQ(host.events.back(), R"({"type":"paint","heavy":3,"backdrop":0})");
    // After the switch the current counts go out again.
    set_budget_policy(state, host, true, true);
    EXPECT_EQ(host.events.size(), 3u);
    // Still 3, though the document holds two faded boxes: setting the same policy again repeats
    // the report but does not sweep the entry written by hand.
    EXPECT_EQ(host.events.back(), R"({"type":"paint","heavy":3,"backdrop":0})");
}

// Twenty boxes would pass the limit, but with enforcement off nothing is counted, no report goes
// out although reports are on, and the host is not even asked for its animations.
TEST_F(BudgetTest, CompatPolicyCountsNothing) {
    faded(20);
    set_budget_policy(state, host, false, true);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(state.budget.heavy_count, 0);
    EXPECT_EQ(host.signature_queries, 0);
}

TEST_F(BudgetTest, HeavyAnimationsMarkTheirBoxes) {
    const uint32_t e = host.add(1);
    strict();
    EXPECT_EQ(state.budget.heavy_count, 0);

    // A heavy animation on the box counts it; one on a box never examined
    // does not count until a recount examines it.
    host.running = {HeavyAnimation{1, 0, "pulse", 0, 'a'}, HeavyAnimation{9, 0, "opacity", 1, 't'}};
    check_budgets(state, host);
    EXPECT_EQ(state.budget.heavy_count, 1);
    // The backdrop animation runs on node 9, which is not in the document, so it adds to neither
    // count yet.
    EXPECT_EQ(state.budget.backdrop_count, 0);
    ASSERT_TRUE(state.budget.entries.contains(9 * 4));
    EXPECT_EQ(state.budget.entries.at(9 * 4).own_heavy, kUnexamined);
    EXPECT_EQ(state.budget.entries.at(4).marks.at(0).text, "a:pulse");

    // The animation ends: a recount follows and the mark-only entry goes.
    host.running = {HeavyAnimation{1, 0, "pulse", 0, 'a'}};
    check_budgets(state, host);
    EXPECT_FALSE(state.budget.entries.contains(9 * 4));
    EXPECT_EQ(state.budget.heavy_count, 1);
    host.running.clear();
    check_budgets(state, host);
    EXPECT_EQ(state.budget.heavy_count, 0);
    // Node 1's entry outlives its mark because the recount still finds the element, whereas node
    // 9's had nothing but the mark.
    EXPECT_TRUE(state.budget.entries.at(4).marks.empty());
    (void)e;
}

TEST_F(BudgetTest, ScriptAnimationMarksUseTheirId) {
    host.add(1);
    strict();
    host.running = {HeavyAnimation{1, -42, "", 1, 'w'}};
    check_budgets(state, host);
    ASSERT_EQ(state.budget.entries.at(4).marks.size(), 1u);
    EXPECT_EQ(state.budget.entries.at(4).marks[0].text, "w:-42");
    EXPECT_EQ(state.budget.backdrop_count, 1);
}

TEST_F(BudgetTest, RecountSweepsBoxesThatLeftTheDocument) {
    faded(3);
    strict(false);
    EXPECT_EQ(state.budget.heavy_count, 3);
    // Unlinks node 3 from the root but leaves it in `elements`, so it is gone only for a walk
    // through the children.
    host.elements[0].children.pop_back();
    state.recount_requested = true;
    check_budgets(state, host);
    EXPECT_EQ(state.budget.heavy_count, 2);
    EXPECT_EQ(state.budget.entries.size(), 2u);
}

TEST(PaintEpoch, SkipsZero) {
    EXPECT_EQ(next_paint_epoch(5), 6u);
    // 0xFFFFFFFF + 1 wraps to 0 in 32 bits, and the skip turns that into 1.
    EXPECT_EQ(next_paint_epoch(0xFFFFFFFFu), 1u);
}

}  // namespace
}  // namespace paint

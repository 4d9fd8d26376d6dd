/*
 * Pins the exact JSON text of input events and layout notifications, so member order is part of
 * what each comparison checks. Most tests fill a ShadowTree through an ops message, call one
 * builder or reporter, and compare the serialized result. EventState carries observed nodes and
 * waiting images from one reporting call to the next, which is why several tests call the same
 * reporter twice. FakeLayout answers the reporters through the callbacks of a LayoutView and
 * records what they asked. Tests clear the message list between phases, since the reporters append
 * to it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "widget/events/events.h"

namespace events {
namespace {

using json::JsonValue;
using shadow::ShadowTree;

// Services and outgoing messages live only for this call, so whatever the ops message sends back
// is dropped and the tests see just the events they trigger later.
void apply(ShadowTree& tree, std::string_view text) {
    shadow::RendererServices services;
    OutgoingMessages out;
    tree.apply_ops_message(json::parse(text).value(), services, out);
}

TEST(EventPayloads, MouseEventMembersInOrder) {
    ShadowTree tree;
    EventInit init;
    init.client_x = 15;
    init.client_y = 25;
    init.movement_x = 1;
    init.button = 0;
    init.buttons = 1;
    init.modifiers = 4;
    init.related = 8;
    // The 10 and 20 are the target's origin: offsetX is 15 - 10 = 5 and offsetY is 25 - 20 = 5.
    // movement_y is left unset and still appears, as 0.
    const JsonValue e = build_mouse_event(tree, 10, 20, "mousedown", 3, init);
    EXPECT_EQ(
        json::to_string(e),
        R"({"type":"mousedown","targetId":3,"clientX":15,"clientY":25,"pageX":15,"pageY":25,)"
        R"("offsetX":5,"offsetY":5,"movementX":1,"movementY":0,"button":0,"buttons":1,"detail":0,)"
        R"("modifiers":4,"relatedId":8})");
}

TEST(EventPayloads, PointerMembers) {
    ShadowTree tree;
    struct Case {
        const char* type;
        bool mouse;
        int32_t identifier;
        uint32_t buttons;
        const char* tail;  // the members after "modifiers", with the closing brace
    };
    // A mouse has pointerId 1 whatever its identifier; a touch has its identifier plus 2, so 3
    // gives 5. The largest int32 identifier gives 2147483649, which fits only if the sum is made
    // in a wider type. Pressure is 0.5 with a button down and 0 without, and of these types click
    // alone carries defaultActions.
    const Case cases[] = {
        {"pointermove", true, 0, 0,
         R"("pointerId":1,"pointerType":"mouse","isPrimary":true,"pressure":0})"},
        {"pointerdown", false, 3, 1,
         R"("pointerId":5,"pointerType":"touch","isPrimary":true,"pressure":0.5})"},
        {"click", true, 0, 0,
         R"("pointerId":1,"pointerType":"mouse","isPrimary":true,"pressure":0,"defaultActions":true})"},
        {"dblclick", true, 0, 0,
         R"("pointerId":1,"pointerType":"mouse","isPrimary":true,"pressure":0})"},
        {"gotpointercapture", false, 2147483647, 0,
         R"("pointerId":2147483649,"pointerType":"touch","isPrimary":true,"pressure":0})"},
        {"mousedown", true, 0, 0, ""},
    };
    for (const Case& c : cases) {
        EventInit init;
        init.is_mouse = c.mouse;
        init.is_primary = true;
        init.identifier = c.identifier;
        init.buttons = c.buttons;
        const std::string text = json::to_string(build_mouse_event(tree, 0, 0, c.type, 0, init));
        const size_t at = text.find("\"modifiers\":0");
        // The test must stop here when the marker is absent: npos + 13 wraps around to 12, and
        // substr would compare an unrelated part of the text.
        ASSERT_NE(at, std::string::npos);
        // The marker is 13 characters long, so the rest starts right after it. An empty tail means
        // the object closes there, as for mousedown, which has no pointer members.
        EXPECT_EQ(text.substr(at + 13), *c.tail ? "," + std::string(c.tail) : "}") << c.type;
    }
}

TEST(EventPayloads, FormControls) {
    ShadowTree tree;
    // Node 1 repeats attributes on purpose: the later type wins and is matched without regard to
    // case, and a checked attribute with an empty value still counts as checked. The textarea gets
    // its value from a prop op, not from an attribute.
    apply(
        tree,
        R"([{"op":"el","id":1,"tag":"input","attrs":[["type","text"],["type","CheckBox"],["checked",""],["value","a"],["value","b"]]},
                    {"op":"el","id":2,"tag":"button"},{"op":"el","id":3,"tag":"textarea"},{"op":"prop","id":3,"name":"value","value":"typed"},
                    {"op":"el","id":4,"tag":"input","attrs":[["type","radio"]]},{"op":"el","id":5,"tag":"div","attrs":[["value","v"]]}])");
    // mousedown adds no pointer members, so what follows the modifiers can only come from the form
    // control.
    auto members = [&](int64_t id) {
        std::string text = json::to_string(build_mouse_event(tree, 0, 0, "mousedown", id, {}));
        return text.substr(text.find("\"modifiers\":0") + 13);
    };
    EXPECT_EQ(members(1), R"(,"checked":true,"value":"b"})");
    EXPECT_EQ(members(2), "}");
    EXPECT_EQ(members(3), R"(,"value":"typed"})");
    EXPECT_EQ(members(4), R"(,"checked":false})");
    EXPECT_EQ(members(5), "}");
    // For the repeated value attribute control_value answers the first, "a", while the event above
    // carries the last, "b".
    EXPECT_EQ(control_value(tree, tree.find(1).index), "a");
    EXPECT_EQ(control_value(tree, tree.find(3).index), "typed");
    EXPECT_EQ(control_value(tree, tree.find(2).index), "");
}

TEST(EventPayloads, SimpleEventsPassTheTable) {
    ShadowTree tree;
    apply(tree, R"([{"op":"el","id":1,"tag":"input","attrs":[["value","x"]]}])");
    EventState state;
    OutgoingMessages out;
    // focus is not among the types this function sends, so nothing is queued; toggle is, even for
    // node 99, which the tree does not hold and which therefore has no value member.
    fire_simple_event(state, tree, "focus", 1, out);
    EXPECT_TRUE(out.empty());
    fire_simple_event(state, tree, "toggle", 1, out);
    fire_simple_event(state, tree, "toggle", 99, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(json::to_string(*out[0].get("ev")), R"({"type":"toggle","targetId":1,"value":"x"})");
    EXPECT_EQ(json::to_string(*out[1].get("ev")), R"({"type":"toggle","targetId":99})");
    shadow::RendererServices services;
    // A frozen tree sends no more events: the count stays at the two from before.
    tree.freeze("", false, services);
    fire_simple_event(state, tree, "toggle", 1, out);
    EXPECT_EQ(out.size(), 2u);
}

// The layout side of the notifications: image sizes by source, box sizes
// by node, and what it collected during the step.
struct FakeLayout {
    std::map<std::string, shadow::DecodedImage> images;
    std::map<int64_t, Size> boxes;
    std::vector<std::string> violations;
    std::vector<std::string> asked;

    LayoutView view() {
        LayoutView v;
        // The view keeps a plain pointer to this object, so the FakeLayout must outlive every view
        // made from it.
        v.context = this;
        v.image_size = [](void* c, std::string_view s) -> std::optional<shadow::DecodedImage> {
            auto* self = static_cast<FakeLayout*>(c);
            self->asked.emplace_back(s);
            // Each lookup leaves one violation behind, which lets a test count the violations
            // handed on to the tree.
            self->violations.push_back("looked up " + std::string(s));
            const auto it = self->images.find(std::string(s));
            if (it == self->images.end()) return std::nullopt;
            return it->second;
        };
        v.box_size = [](void* c, int64_t id) -> std::optional<Size> {
            auto* self = static_cast<FakeLayout*>(c);
            const auto it = self->boxes.find(id);
            if (it == self->boxes.end()) return std::nullopt;
            return it->second;
        };
        v.take_violations = [](void* c) {
            // The exchange empties the list as it returns it, so a violation is delivered once.
            return std::exchange(static_cast<FakeLayout*>(c)->violations, {});
        };
        // Every call yields a new message, so each resize report adds at least this one to the
        // output.
        v.take_queued_messages = [](void*) {
            std::vector<JsonValue> m;
            m.push_back(json::parse(R"({"type":"limit","what":"paint"})").value());
            return m;
        };
        return v;
    }
};

std::vector<std::string> texts(const OutgoingMessages& out) {
    std::vector<std::string> t;
    for (const JsonValue& m : out)
        t.push_back(json::to_string(m.get("ev") != nullptr ? *m.get("ev") : m));
    return t;
}

TEST(EventNotifications, ImageLoads) {
    ShadowTree tree;
    // Node 2 has an empty source and node 4 is removed before the report, so neither is looked up.
    // Node 5 names an image the layout does not know and gets an error.
    apply(
        tree,
        R"([{"op":"el","id":1,"tag":"img","attrs":[["src","a.png"]]},{"op":"el","id":2,"tag":"img","attrs":[["src",""]]},
                    {"op":"el","id":3,"tag":"img"},{"op":"attr","id":3,"name":"src","value":"b.png"},
                    {"op":"el","id":4,"tag":"img","attrs":[["src","gone.png"]]},{"op":"rm","id":4},
                    {"op":"el","id":5,"tag":"img","attrs":[["src","missing.png"]]},
                    {"op":"el","id":6,"tag":"img"},{"op":"attr","id":6,"name":"src","value":"a.png"}])");
    FakeLayout layout;
    layout.images["a.png"] = {7, 20, 10};
    layout.images["b.png"] = {8, 0, 0};
    EventState state;
    OutgoingMessages out;
    report_image_loads(state, tree, layout.view(), out);
    EXPECT_EQ(texts(out),
              (std::vector<std::string>{
                  R"({"type":"load","targetId":1,"naturalWidth":20,"naturalHeight":10})",
                  R"({"type":"error","targetId":5})",
                  R"({"type":"load","targetId":6,"naturalWidth":20,"naturalHeight":10})"}));
    // Nodes 3 and 6 changed twice (created, then their source set): each is
    // looked up and reported once.
    EXPECT_EQ(layout.asked, (std::vector<std::string>{"a.png", "b.png", "missing.png", "a.png"}));
    // b.png is known but has size 0 x 0, so node 3 gets neither load nor error and waits under the
    // image's id, 8.
    EXPECT_EQ(state.image_waiters.at(8), (std::vector<int64_t>{3}));
    // Four lookups, four violations, moved from the layout into the tree.
    EXPECT_EQ(tree.violation_details().size(), 4u);
    EXPECT_TRUE(tree.images().empty());
    out.clear();
    // The load event takes its size from this call, and the waiter is removed with it.
    report_image_ready(state, tree, 8, Size{4, 5}, out);
    EXPECT_EQ(texts(out),
              (std::vector<std::string>{
                  R"({"type":"load","targetId":3,"naturalWidth":4,"naturalHeight":5})"}));
    EXPECT_TRUE(state.image_waiters.empty());
}

TEST(EventNotifications, ResizesAndViolations) {
    ShadowTree tree;
    FakeLayout layout;
    layout.boxes[3] = {10, 20};
    EventState state;
    state.observe(3);
    // Node 9 has no box, yet its first report includes it, as 0 x 0.
    state.observe(9);
    OutgoingMessages out;
    report_resizes_and_violations(state, tree, layout.view(), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(
        json::to_string(out[0]),
        R"({"type":"resize","entries":[{"id":3,"width":10,"height":20},{"id":9,"width":0,"height":0}]})");
    EXPECT_EQ(json::to_string(out[1]), R"({"type":"limit","what":"paint"})");
    // Unchanged sizes report nothing; a box that leaves the layout reports 0 x 0 once.
    out.clear();
    layout.boxes.erase(3);
    // The first call sends a resize and the limit message, the second only the limit message:
    // three in all.
    report_resizes_and_violations(state, tree, layout.view(), out);
    report_resizes_and_violations(state, tree, layout.view(), out);
    EXPECT_EQ(json::to_string(out[0]),
              R"({"type":"resize","entries":[{"id":3,"width":0,"height":0}]})");
    EXPECT_EQ(out.size(), 3u);
    // A NaN size always differs.
    out.clear();
    layout.boxes[3] = {std::nanf(""), 0};
    // NaN is unequal even to itself, so both calls send a resize as well as the limit message:
    // four in all.
    report_resizes_and_violations(state, tree, layout.view(), out);
    report_resizes_and_violations(state, tree, layout.view(), out);
    EXPECT_EQ(out.size(), 4u);
    // Frozen: no resize entries, but the violations still go out.
    out.clear();
    shadow::RendererServices services;
    tree.stop_fatal("tree limit", "Document limit exceeded", services);
    // On a live tree a newly observed node would be reported, so its absence below shows that the
    // stop holds back resize entries.
    state.observe(11);
    report_resizes_and_violations(state, tree, layout.view(), out);
    EXPECT_EQ(texts(out),
              (std::vector<std::string>{R"({"type":"limit","what":"paint"})",
                                        R"({"type":"violation","detail":"tree limit"})"}));
    EXPECT_TRUE(tree.violation_details().empty());
}

}  // namespace
}  // namespace events

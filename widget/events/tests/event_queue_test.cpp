/*
 * Exercises the event queue by feeding it small hand-made events and comparing what lands in the
 * outgoing messages or stays in state.pending_moves. The move and plain helpers build the events,
 * and delivered reduces the envelopes to a list of type names for the expectations. Because a move
 * appears in the output only after a flush or another delivered event, a test that looks at one
 * has to trigger that or read the pending list.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "widget/events/events.h"

namespace events {
namespace {

using json::JsonValue;

// Leaves movementY out, which the queue reads as 0 when it merges two moves.
JsonValue move(std::string_view type, double pointer, double dx, double x = 0) {
    JsonValue e = JsonValue::make_object();
    set_event_type(e, type);
    e.insert_f64("pointerId", pointer);
    e.insert_f64("movementX", dx);
    e.insert_f64("clientX", x);
    return e;
}

JsonValue plain(std::string_view type) {
    JsonValue e = JsonValue::make_object();
    set_event_type(e, type);
    return e;
}

// "type" of each envelope's event, with "!" for an untrusted one.
std::vector<std::string> delivered(const OutgoingMessages& out) {
    std::vector<std::string> types;
    for (const JsonValue& m : out) {
        const JsonValue* ev = m.get("ev");
        // An envelope without an event or type shows as "?" rather than ending the run on a null
        // pointer.
        std::string t(ev != nullptr && ev->get("type") != nullptr ? ev->get("type")->as_string()
                                                                  : "?");
        if (m.get("trusted") != nullptr && !m.get("trusted")->as_bool()) t += "!";
        types.push_back(t);
    }
    return types;
}

TEST(EventDispatchTable, WhichTypesReachTheWidget) {
    struct Case {
        const char* type;
        bool listened;
        bool delivered;
    };
    // The rows after "contextmenu" are listened to yet in neither table, so listening alone does
    // not admit them; "Click" also shows that matching is case-sensitive.
    const Case cases[] = {
        {"click", false, true},
        {"load", false, true},
        {"error", false, true},
        {"toggle", false, true},
        {"transitionend", false, true},
        {"dblclick", false, false},
        {"dblclick", true, true},
        {"pointerdown", true, true},
        {"animationiteration", true, true},
        {"contextmenu", false, false},
        {"touchstart", true, false},
        {"lostpointercapture", true, false},
        {"focus", true, false},
        {"change", true, false},
        {"Click", true, false},
        {"", true, false},
    };
    for (const Case& c : cases) {
        EventState state;
        if (c.listened) state.listened_types.insert(c.type);
        // Both wants_event and queue_event are checked. No row is a move, so an accepted event is
        // in out at once.
        EXPECT_EQ(wants_event(state, c.type), c.delivered) << c.type << " listened " << c.listened;
        OutgoingMessages out;
        queue_event(state, false, plain(c.type), out, true);
        EXPECT_EQ(out.size(), c.delivered ? 1u : 0u) << c.type;
    }
}

// The order in which queued events reach the widget: a move waits for the
// next event of another type, one entry per type and pointer, in the order
// of each key's first move.
TEST(EventDispatchOrder, Sequences) {
    struct Step {
        const char* type;
        double pointer;
        bool trusted;
    };
    struct Case {
        std::vector<Step> steps;
        bool flush_at_end;
        std::vector<std::string> out;
    };
    // In the third case the second "pointermove" joins the entry made before "mousemove", so it
    // still comes out first. In the fifth, "touchstart" is dropped without flushing, and the move
    // leaves only with the final flush. In the last, "load" empties the list, so the next move of
    // pointer 3 starts a new entry.
    const Case cases[] = {
        {{{"pointermove", 1, true}, {"pointermove", 1, true}, {"pointerup", 1, true}},
         false,
         {"pointermove", "pointerup"}},
        {{{"pointermove", 1, true}, {"mousemove", 1, true}, {"pointermove", 2, true}},
         true,
         {"pointermove", "mousemove", "pointermove"}},
        {{{"pointermove", 1, true},
          {"mousemove", 1, true},
          {"pointermove", 1, true},
          {"click", 0, true}},
         false,
         {"pointermove", "mousemove", "click"}},
        {{{"pointerdown", 1, false}, {"pointermove", 1, false}, {"pointerup", 1, true}},
         false,
         {"pointerdown!", "pointermove", "pointerup"}},
        {{{"pointermove", 1, true}, {"touchstart", 1, true}}, true, {"pointermove"}},
        {{{"pointermove", 1, true}}, false, {}},
        {{{"click", 0, true},
          {"pointermove", 3, true},
          {"load", 0, true},
          {"pointermove", 3, true}},
         true,
         {"click", "pointermove", "load", "pointermove"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EventState state;
        // "click" and "load" need no entry here, since they are always delivered.
        state.listened_types = {"pointermove", "mousemove", "pointerdown", "pointerup",
                                "touchstart"};
        OutgoingMessages out;
        for (const Step& s : cases[i].steps) {
            JsonValue e = std::string_view(s.type).ends_with("move") ? move(s.type, s.pointer, 1)
                                                                     : plain(s.type);
            queue_event(state, false, std::move(e), out, s.trusted);
        }
        if (cases[i].flush_at_end) flush_pending_moves(state, out);
        EXPECT_EQ(delivered(out), cases[i].out) << "case " << i;
    }
}

TEST(EventCoalescing, MovementAddsUpAndTheLastPositionWins) {
    EventState state;
    state.listened_types = {"pointermove", "pointerup"};
    OutgoingMessages out;
    // Id 1.9 truncates to 1, so all three moves share "pointermove:1": movement is 2 + 3 + 4 = 9
    // and clientX is the last one, 12.
    queue_event(state, false, move("pointermove", 1, 2, 10), out, true);
    queue_event(state, false, move("pointermove", 1.9, 3, 11), out, false);
    queue_event(state, false, move("pointermove", 1, 4, 12), out, true);
    queue_event(state, false, plain("pointerup"), out, true);
    ASSERT_EQ(out.size(), 2u);
    const JsonValue& ev = *out[0].get("ev");
    EXPECT_EQ(ev.get("movementX")->as_number(), 9);
    EXPECT_EQ(ev.get("clientX")->as_number(), 12);
    EXPECT_TRUE(out[0].get("trusted")->as_bool());
    // Comparing the text also fixes the order of the envelope's members.
    EXPECT_EQ(json::to_string(out[1]),
              R"({"type":"event","ev":{"type":"pointerup"},"trusted":true})");
}

TEST(EventCoalescing, KeysOfOddPointerIds) {
    EventState state;
    state.listened_types = {"pointermove"};
    OutgoingMessages out;
    JsonValue no_id = plain("pointermove");
    // The missing id, 0.4 and NaN all give key 0, -2.5 gives -2, and 1e300 is clamped to the
    // int64_t maximum, which makes three entries. Movement for key 0 is 0 + 1 + 1 = 2, as the
    // first event has no movementX.
    queue_event(state, false, std::move(no_id), out, true);
    queue_event(state, false, move("pointermove", 0.4, 1), out, true);
    queue_event(state, false, move("pointermove", -2.5, 1), out, true);
    queue_event(state, false, move("pointermove", std::nan(""), 1), out, true);
    queue_event(state, false, move("pointermove", 1e300, 1), out, true);
    ASSERT_EQ(state.pending_moves.size(), 3u);
    EXPECT_EQ(state.pending_moves[0].key, "pointermove:0");
    EXPECT_EQ(state.pending_moves[0].event.get("movementX")->as_number(), 2);
    EXPECT_EQ(state.pending_moves[1].key, "pointermove:-2");
    EXPECT_EQ(state.pending_moves[2].key, "pointermove:9223372036854775807");
}

TEST(EventQueue, DroppedEvents) {
    EventState state;
    OutgoingMessages out;
    JsonValue bad = JsonValue::make_object();
    // Three reasons to drop: a numeric type, an event that is a string instead of an object, and a
    // frozen document, which stops even "load" although that needs no listener.
    bad.insert_f64("type", 3);
    queue_event(state, false, std::move(bad), out, true);
    queue_event(state, false, JsonValue::make_string("click"), out, true);
    queue_event(state, true, plain("load"), out, true);
    EXPECT_TRUE(out.empty());
}

TEST(EventQueue, SetEventTypeMakesAnObject) {
    JsonValue v = JsonValue::make_number(3);
    set_event_type(v, "click");
    EXPECT_EQ(json::to_string(v), R"({"type":"click"})");
    // An existing type is replaced in place, so it stays between "a" and "b".
    JsonValue e = json::parse(R"({"a":1,"type":"x","b":2})").value();
    set_event_type(e, "load");
    EXPECT_EQ(json::to_string(e), R"({"a":1,"type":"load","b":2})");
}

TEST(EventQueue, ClearingDropsMovesPointersAndHover) {
    EventState state;
    state.listened_types = {"pointermove"};
    state.pointers[1] = PointerState{};
    state.hover_target = 9;
    state.observe(4);
    OutgoingMessages out;
    queue_event(state, false, move("pointermove", 1, 1), out, true);
    clear_pending_events(state);
    // With the move already cleared, neither this flush nor the one before "click" adds anything.
    flush_pending_moves(state, out);
    queue_event(state, false, plain("click"), out, true);
    EXPECT_EQ(delivered(out), (std::vector<std::string>{"click"}));
    EXPECT_TRUE(state.pointers.empty());
    EXPECT_EQ(state.hover_target, 0);
    // Listened types and observed sizes survive the clearing.
    EXPECT_EQ(state.listened_types.size(), 1u);
    EXPECT_EQ(state.observed_sizes.size(), 1u);
}

}  // namespace
}  // namespace events

/*
 * Checks how queued animation events turn into JSON messages. flush_animation_events moves the
 * queue in state.events to an outgoing list in order; one argument can stop all messages through
 * its lowest bit, another decides whether iteration events are passed on. The queue ends up empty
 * even when nothing is sent.
 */
#include "widget/animations/events.h"

#include <gtest/gtest.h>

#include <string>

namespace animations {
namespace {

// Comparing serialised text pins the order of the keys and the format of the numbers as well as
// the values.
std::vector<std::string> texts(const std::vector<json::JsonValue>& messages) {
    std::vector<std::string> out;
    for (const json::JsonValue& m : messages) out.push_back(json::to_string(m));
    return out;
}

TEST(AnimationEvents, MessagesInQueueOrder) {
    Animations state;
    // The fields are target id, elapsed time, name and kind. The kind also chooses the key for the
    // name: propertyName for a transition, animationName for the others.
    state.events = {{42, 0.3, "opacity", AnimationEventKind::TransitionEnd},
                    {1, 0, "spin", AnimationEventKind::Start},
                    {1, 1.5, "spin", AnimationEventKind::Iteration},
                    {-2, 2, "fade", AnimationEventKind::End}};
    std::vector<json::JsonValue> outgoing;
    flush_animation_events(state, 0, true, outgoing);
    EXPECT_TRUE(state.events.empty());
    EXPECT_EQ(
        texts(outgoing),
        (std::vector<std::string>{
            R"({"type":"event","ev":{"type":"transitionend","targetId":42,"propertyName":"opacity","elapsedTime":0.3},"trusted":true})",
            R"({"type":"event","ev":{"type":"animationstart","targetId":1,"animationName":"spin","elapsedTime":0},"trusted":true})",
            R"({"type":"event","ev":{"type":"animationiteration","targetId":1,"animationName":"spin","elapsedTime":1.5},"trusted":true})",
            R"({"type":"event","ev":{"type":"animationend","targetId":-2,"animationName":"fade","elapsedTime":2},"trusted":true})",
        }));
}

TEST(AnimationEvents, IterationsOnlyWhenListenedAndNothingWhenStopped) {
    Animations state;
    // Kept as a separate copy because each flush empties state.events and the queue has to be
    // refilled.
    const std::vector<AnimationEvent> queued = {{1, 0, "spin", AnimationEventKind::Start},
                                                {1, 1, "spin", AnimationEventKind::Iteration},
                                                {1, 2, "spin", AnimationEventKind::End}};
    state.events = queued;
    std::vector<json::JsonValue> outgoing;
    flush_animation_events(state, 0, false, outgoing);
    ASSERT_EQ(outgoing.size(), 2u);
    EXPECT_EQ(outgoing[1].get("ev")->get("type")->as_string(), "animationend");

    state.events = queued;
    outgoing.clear();
    // 3 is binary 11, so its lowest bit is set and nothing goes out. The 2 used afterwards is
    // binary 10, and all three events pass.
    flush_animation_events(state, 3, true, outgoing);
    EXPECT_TRUE(outgoing.empty());
    EXPECT_TRUE(state.events.empty());
    state.events = queued;
    flush_animation_events(state, 2, true, outgoing);  // only the lowest bit counts
    EXPECT_EQ(outgoing.size(), 3u);
}

TEST(AnimationEvents, LargeIdsBecomeTheNearestDouble) {
    // 2^53 + 1 lies halfway between two doubles and rounds to the even one, 2^53. Neighbouring ids
    // this large can therefore share a targetId in the message.
    const AnimationEvent event{(int64_t{1} << 53) + 1, 0, "a", AnimationEventKind::Start};
    EXPECT_EQ(animation_event_message(event).get("ev")->get("targetId")->as_number(),
              9007199254740992.0);
}

}  // namespace
}  // namespace animations

/*
 * Checks how a JSON message from the script side changes the animation state. Each test builds
 * items as text, parses them inside a message and passes the result to sync_script_animations.
 * Items with a `css` member become timing controls, kept by element and by kind and name, while
 * the others become script animations, kept by id. Script records stay in milliseconds and
 * controls are turned into seconds. State lasts from one message to the next within a test, so
 * several checks depend on what an earlier message left behind.
 */
#include "widget/animations/script_animations.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace animations {
namespace {

// One Web Animation item with the given extra members, in JSON text.
std::string web(
    int64_t aid, std::string extra = "",
    std::string keyframes =
        R"([{"offset":0,"values":{"opacity":"0"}},{"offset":1,"values":{"opacity":"1"}}])") {
    // The id begins at index 7 of the text, and one test replaces it at that position, so the
    // start of this string must keep its length.
    std::string s = R"({"aid":)" + std::to_string(aid) +
                    R"(,"target":7,"startTime":100,"keyframes":)" + keyframes;
    if (!extra.empty()) s += "," + extra;
    return s + "}";
}

class ScriptAnimationsTest : public ::testing::Test {
  protected:
    // The offset is in milliseconds and is added to an item's start time. ASSERT_TRUE needs a
    // function returning void, and on failure it leaves only this helper, so the calling test goes
    // on.
    void sync(const std::string& items, double offset = 0) {
        const std::optional<json::JsonValue> message =
            json::parse(R"({"type":"anim","now":0,"anims":[)" + items + "]}");
        ASSERT_TRUE(message.has_value()) << items;
        sync_script_animations(state, *message, offset);
    }

    bool has(int64_t id) const { return state.script_animations.contains(id); }

    Animations state;
};

TEST_F(ScriptAnimationsTest, AWebAnimationBecomesARecord) {
    // The j in the raw string delimiters is needed because steps(2) is followed by a quote, which
    // would end a plain raw string.
    sync(
        web(3,
            R"("timing":{"duration":500,"delay":10,"endDelay":5,"iterations":2,"iterationStart":0.5,)"
            R"("direction":"alternate","fill":"both","easing":"ease-in"},"composite":"add",)"
            R"("iterationComposite":"accumulate","playbackRate":-2)",
            R"j([{"offset":0,"easing":"steps(2)","composite":"add","values":{"width":"1px","filter":"none","n":5}},)j"
            R"({"offset":1,"values":{"height":"2px","width":"3px"}}])"),
        50);
    ASSERT_TRUE(has(3));
    const AnimationRecord& r = state.script_animations.at(3);
    EXPECT_EQ(r.animation_id, 3);
    EXPECT_EQ(r.target, 7);
    // 100 from the item plus the offset of 50, still in milliseconds.
    EXPECT_EQ(r.start_time, 150);
    EXPECT_FALSE(r.hold_time.has_value());
    EXPECT_EQ(r.duration, 500);
    EXPECT_EQ(r.delay, 10);
    EXPECT_EQ(r.end_delay, 5);
    EXPECT_EQ(r.iteration_count, 2);
    EXPECT_EQ(r.iteration_start, 0.5);
    EXPECT_EQ(r.direction, "alternate");
    EXPECT_EQ(r.fill, "both");
    EXPECT_EQ(r.timing_function.text, "ease-in");
    EXPECT_EQ(r.composite, "add");
    EXPECT_EQ(r.iteration_composite, "accumulate");
    EXPECT_EQ(r.playback_rate, -2);
    ASSERT_EQ(r.keyframes.size(), 2u);
    EXPECT_EQ(r.keyframes[0].easing.kind, TimingKind::Steps);
    EXPECT_EQ(r.keyframes[0].composite, "add");
    EXPECT_EQ(r.keyframes[1].composite, "");
    // Texts only, sorted by name.
    EXPECT_EQ(r.keyframes[0].properties, (std::vector<std::pair<std::string, std::string>>{
                                             {"filter", "none"}, {"width", "1px"}}));
    // Names are gathered keyframe by keyframe without repeats: filter and width from the first one
    // in sorted order, then height from the second, where width is already known. The number given
    // for `n` is not a text and gives no name.
    EXPECT_EQ(r.property_names, (std::vector<std::string>{"filter", "width", "height"}));
    EXPECT_EQ(r.paint_class, 1);  // filter
    EXPECT_EQ(r.backdrop, 0);
}

TEST_F(ScriptAnimationsTest, ChecksThatDiscardTheAnimation) {
    struct Case {
        const char* what;
        std::string item;
        bool kept;
    };
    // All 65 offsets are 1, and equal offsets are allowed, so it is the number of keyframes that
    // gets this item refused.
    const std::string many = [] {
        std::string s = "[";
        for (int i = 0; i < 65; ++i) s += std::string(i ? "," : "") + R"({"offset":1})";
        return s + "]";
    }();
    // Several rows stand on both sides of a bound: 86400000 ms, which is 24 × 60 × 60 × 1000, is
    // accepted and one more is not, and a rate of 1000 passes while 1000.5 fails. Null iterations
    // mean an endless animation. An iteration start of the wrong type is tolerated, unlike
    // iterations or a duration given as text.
    const Case cases[] = {
        {"plain", web(1), true},
        {"65 keyframes", web(1, "", many), false},
        {"decreasing offsets", web(1, "", R"([{"offset":0},{"offset":0.5},{"offset":0.4}])"),
         false},
        {"equal offsets", web(1, "", R"([{"offset":0.2},{"offset":0.2},{"offset":1}])"), true},
        {"no offset", web(1, "", R"([{"values":{}}])"), false},
        {"offset above 1", web(1, "", R"([{"offset":1.5}])"), false},
        {"infinite iterations", web(1, R"("timing":{"iterations":null})"), true},
        {"negative iterations", web(1, R"("timing":{"iterations":-1})"), false},
        {"text iterations", web(1, R"("timing":{"iterations":"2"})"), false},
        {"fill auto", web(1, R"("timing":{"fill":"auto"})"), true},
        {"fill Both", web(1, R"("timing":{"fill":"Both"})"), false},
        {"direction sideways", web(1, R"("timing":{"direction":"sideways"})"), false},
        {"a day", web(1, R"("timing":{"duration":86400000})"), true},
        {"over a day", web(1, R"("timing":{"duration":86400001})"), false},
        {"negative duration", web(1, R"("timing":{"duration":-1})"), false},
        {"negative delay", web(1, R"("timing":{"delay":-100})"), true},
        {"text duration", web(1, R"("timing":{"duration":"1s"})"), false},
        {"iteration start too large", web(1, R"("timing":{"iterationStart":2e9})"), false},
        {"iteration start of another type", web(1, R"("timing":{"iterationStart":"x"})"), true},
        {"bad easing", web(1, R"("timing":{"easing":"bounce"})"), false},
        {"empty easing", web(1, R"("timing":{"easing":""})"), false},
        {"bezier x outside 0..1", web(1, R"j("timing":{"easing":"cubic-bezier(2,0,0.5,1)"})j"),
         false},
        {"bad keyframe easing", web(1, "", R"([{"offset":0,"easing":"nope"}])"), false},
        {"bad keyframe composite", web(1, "", R"([{"offset":0,"composite":"Add"}])"), false},
        {"bad composite", web(1, R"("composite":"multiply")"), false},
        {"iteration composite add", web(1, R"("iterationComposite":"add")"), false},
        {"rate 1000", web(1, R"("playbackRate":1000)"), true},
        {"rate 1000.5", web(1, R"("playbackRate":1000.5)"), false},
        {"no target", R"({"aid":1,"startTime":0,"keyframes":[]})", false},
        {"no keyframes", R"({"aid":1,"target":1,"startTime":0})", false},
        {"neither start nor hold", R"({"aid":1,"target":1,"keyframes":[]})", false},
        {"held at 0", R"({"aid":1,"target":1,"holdTime":0,"keyframes":[]})", true},
        {"hold beyond bounds", R"({"aid":1,"target":1,"holdTime":2e12,"keyframes":[]})", false},
        {"65 values",
         web(1, "",
             [] {
                 std::string s = R"([{"offset":0,"values":{)";
                 for (int i = 0; i < 65; ++i)
                     s += std::string(i ? "," : "") + "\"p" + std::to_string(i) + "\":\"1\"";
                 return s + "}}]";
             }()),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state = Animations();
        // A good animation with the same id is put in first, so a refused item must remove the one
        // already there and not merely fail to add itself.
        sync(web(1));
        ASSERT_TRUE(has(1));
        sync(c.item);
        EXPECT_EQ(has(1), c.kept);
    }
}

TEST_F(ScriptAnimationsTest, NumberValuesGiveNoProperties) {
    sync(web(1, "", R"([{"offset":0,"values":{"opacity":0}}])"));
    ASSERT_TRUE(has(1));
    EXPECT_TRUE(state.script_animations.at(1).property_names.empty());
    // The animation is kept although it has no usable property, and its paint class is 2, not the
    // 1 that filter gives.
    EXPECT_EQ(state.script_animations.at(1).paint_class, 2);
}

TEST_F(ScriptAnimationsTest, RemovalReplacementAndLimits) {
    // Items are handled in the order of the message, so the removal finds the animation added just
    // before it.
    sync(web(1) + "," + R"({"aid":1,"remove":true})");
    EXPECT_FALSE(has(1));
    sync(web(2));
    sync(web(2, R"("playbackRate":3)"));
    EXPECT_EQ(state.script_animations.at(2).playback_rate, 3);

    state = Animations();
    std::string items;
    for (int i = 0; i < 1025; ++i) items += std::string(i ? "," : "") + web(i + 1);
    sync(items);
    EXPECT_EQ(state.script_animations.size(), 1024u);
    EXPECT_FALSE(has(1025));
    // The state is full, but an item whose id is already present replaces its record and needs no
    // free place.
    sync(web(1024, R"("playbackRate":2)"));
    EXPECT_EQ(state.script_animations.at(1024).playback_rate, 2);

    // Only the first 4096 items of a message are looked at.
    state = Animations();
    sync(web(1));
    items.clear();
    // Items without a numeric id have no effect, yet they count towards the 4096. The removals of
    // id 1 and the new id 2 come after them and are not reached.
    for (int i = 0; i < 4096; ++i) items += std::string(i ? "," : "") + R"({"aid":"skipped"})";
    for (int i = 0; i < 904; ++i) items += R"(,{"aid":1,"remove":true})";
    sync(items + "," + web(2));
    EXPECT_TRUE(has(1));
    EXPECT_FALSE(has(2));
    // Ids are truncated and clamped to 32 bits; items without a numeric aid
    // are skipped.
    sync(web(0, "").replace(7, 1, "2.9") + "," +
         R"({"aid":"x","target":1,"startTime":0,"keyframes":[]})" + "," + R"(5)");
    // The id 2.9 was cut to 2. The earlier item with id 2 was never read, so the animation can
    // only come from this message.
    EXPECT_TRUE(has(2));
    sync(R"({"aid":1e12,"target":-1e12,"startTime":0,"keyframes":[]})");
    ASSERT_TRUE(has(std::numeric_limits<int32_t>::max()));
    EXPECT_EQ(state.script_animations.at(std::numeric_limits<int32_t>::max()).target,
              std::numeric_limits<int32_t>::min());
}

// The id is the same in each item built here, because a control is found by target, kind and name
// and not by id.
std::string css_item(std::string extra, std::string kind = "transition",
                     std::string name = "opacity", int64_t target = 4) {
    std::string s = R"({"aid":9,"target":)" + std::to_string(target) + R"(,"css":{"kind":")" +
                    kind + R"(","name":")" + name + R"(","origin":2500})";
    if (!extra.empty()) s += "," + extra;
    return s + "}";
}

TEST_F(ScriptAnimationsTest, CssTimingItemsBecomeControls) {
    sync(css_item(R"("startTime":1000,"playbackRate":0.5)"), 500);
    ASSERT_TRUE(state.controls.contains(4));
    const AnimationControl& c = state.controls.at(4).at("transition:opacity");
    // (1000 + 500) / 1000 = 1.5 seconds. The origin of 2500 is only converted, without the offset,
    // and gives 2.5.
    EXPECT_EQ(c.start_time, 1.5);
    EXPECT_FALSE(c.hold_time.has_value());
    EXPECT_EQ(c.origin, 2.5);
    EXPECT_EQ(c.playback_rate, 0.5);
    EXPECT_EQ(c.cancelled, 0);
    sync(css_item(R"("holdTime":250,"cancelled":true)", "animation", "spin"));
    const AnimationControl& held = state.controls.at(4).at("animation:spin");
    EXPECT_EQ(held.hold_time, 0.25);
    EXPECT_EQ(held.cancelled, 1);
    EXPECT_TRUE(state.script_animations.empty());

    // Skipped items change nothing.
    for (const std::string& bad :
         {css_item(R"("startTime":1)", "Animation"),
          css_item(R"("playbackRate":1000.5,"startTime":1)"), css_item(""),
          css_item(R"("cancelled":"yes")"),
          std::string(
              R"({"aid":9,"target":4,"css":{"kind":"animation","name":"x"},"startTime":1})")}) {
        SCOPED_TRACE(bad);
        sync(bad);
        EXPECT_EQ(state.controls.at(4).size(), 2u);
    }
    // A cancellation is enough by itself and needs neither a start nor a hold time.
    sync(css_item(R"("cancelled":true)", "transition", "width"));
    EXPECT_EQ(state.controls.at(4).size(), 3u);

    sync(css_item(R"("remove":true)") + "," + css_item(R"("remove":true)", "animation", "spin") +
         "," + css_item(R"("remove":true)", "transition", "width"));
    // Removing the last control of an element removes the element's entry too.
    EXPECT_FALSE(state.controls.contains(4));
}

TEST_F(ScriptAnimationsTest, ControlsForAtMost1024Elements) {
    std::string items;
    for (int i = 0; i < 1025; ++i)
        items += std::string(i ? "," : "") + css_item(R"("startTime":0)", "animation", "a", i);
    // The targets are 0 to 1024. The first 1024 fill the table, and the last one is turned away.
    sync(items);
    EXPECT_EQ(state.controls.size(), 1024u);
    EXPECT_FALSE(state.controls.contains(1024));
    // The limit counts elements and not controls, so element 5 can still get a second one while
    // the table is full.
    sync(css_item(R"("startTime":0)", "animation", "b", 5));
    EXPECT_EQ(state.controls.at(5).size(), 2u);
}

TEST_F(ScriptAnimationsTest, MessagesWithoutAnims) {
    // In turn: no `anims` member, one that is an object and not an array, and a message that is
    // itself an array. Each is ignored without touching the state.
    for (const char* text : {R"({"type":"anim"})", R"({"anims":{}})", R"([1,2])"}) {
        const std::optional<json::JsonValue> message = json::parse(text);
        ASSERT_TRUE(message.has_value());
        sync_script_animations(state, *message, 0);
    }
    EXPECT_TRUE(state.script_animations.empty());
    EXPECT_TRUE(state.controls.empty());
}

TEST(ScriptEasing, Bounds) {
    TimingFunctionCache cache;
    // An absent easing and one that is not a string both fall back to linear. A string that is
    // refused gives an empty result instead, which the caller can tell apart.
    EXPECT_EQ(parse_script_easing(nullptr, cache)->kind, TimingKind::Linear);
    const json::JsonValue number = json::JsonValue::make_number(1);
    EXPECT_EQ(parse_script_easing(&number, cache)->kind, TimingKind::Linear);
    std::string points = "linear(0";
    // The leading 0 and these 255 make 256 points, which are accepted. The text built further down
    // adds one more, and 257 are refused.
    for (int i = 0; i < 255; ++i) points += ", 0.5";
    const json::JsonValue ok = json::JsonValue::make_string(json::JsonString(points + ")"));
    EXPECT_TRUE(parse_script_easing(&ok, cache).has_value());
    const json::JsonValue too_many =
        json::JsonValue::make_string(json::JsonString(points + ", 1)"));
    EXPECT_FALSE(parse_script_easing(&too_many, cache).has_value());
    const json::JsonValue long_text =
        json::JsonValue::make_string(json::JsonString(std::string(4097, ' ') + "ease"));
    EXPECT_FALSE(parse_script_easing(&long_text, cache).has_value());
}

}  // namespace
}  // namespace animations

// The client's operations on a built hosted widget and the renderer's
// first messages.
#include <cmath>
#include <limits>

#include "helper/widget_host/host_lines.h"
#include "helper/widget_host/tests/host_rig.h"

namespace helper {
namespace {

using rig::HostRig;
using rig::text;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The viewport height is accepted on the profile surface only, so tests that send one need this
// config.
SessionConfig profile_config() {
    SessionConfig config;
    config.context.profile_surface = true;
    return config;
}

// In these cases the first byte decides. 0xFF, 0x01 and 0x08 mark a binary message, while 0x09
// does not, as a tab may stand before JSON. An empty text and a leading zero byte are not binary
// either.
TEST(HostedMessages, BinaryRendererMessagesAreTellableFromJson) {
    // The zero byte needs its length given: built from the bare literal, the string would end at
    // the zero and repeat the empty case.
    const std::pair<std::string, bool> cases[] = {
        {"\xFF\x01", true},
        {std::string("\x01\x01", 2), true},
        {"\x08", true},
        {"\x09[]", false},
        {"{}", false},
        {"[1]", false},
        {"\"s\"", false},
        {"", false},
        {std::string("\x00", 1), false},
    };
    for (const auto& [text, binary] : cases)
        EXPECT_EQ(served::is_binary_for_renderer(text), binary) << text;
}

// A height must be finite, above zero and at most 4000, and is then rounded to two places;
// otherwise it becomes 0. The limit applies before rounding: 4000.004 is refused although it would
// round to 4000. At the low end 0.004 rounds to 0 and 0.005 to 0.01.
TEST(HostedMessages, ViewportHeightRule) {
    ServedContext profile;
    profile.profile_surface = true;
    ServedContext message;
    struct Case {
        double in;
        double want;
    };
    const Case cases[] = {
        {0, 0},        {-5, 0},      {std::nan(""), 0}, {kInf, 0},         {4000.5, 0},
        {4000.004, 0}, {4000, 4000}, {123.456, 123.46}, {812.345, 812.35}, {0.004, 0},
        {0.005, 0.01},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(served::accepted_viewport_height(profile, c.in), c.want) << c.in;
        // Outside the profile surface even a valid height such as 4000 gives 0.
        EXPECT_EQ(served::accepted_viewport_height(message, c.in), 0) << c.in;
    }
}

// Empty strings and numbers that are not finite are left out, but the button and text objects stay
// even when nothing is in them. Parameters come out in key order, so accent goes before bg_color
// although it was listed second.
TEST(HostedMessages, ThemeMessageKeepsOnlyWhatIsSet) {
    ServedContext c;
    c.color_scheme = "dark";
    c.theme.params = {{"bg_color", "#000"}, {"accent", "#f00"}};
    c.theme.button.bg = "#123";
    // JSON has no way to write infinity, so this field must vanish from the message.
    c.theme.button.pressed_opacity = kInf;
    EXPECT_EQ(
        served::theme_message(c),
        R"({"colorScheme":"dark","params":{"accent":"#f00","bg_color":"#000"},"button":{"bg":"#123"},"text":{},"type":"theme"})");
    c.theme.button = ButtonStyle{"a", "b", "c", "d", "e", "f", 0.5, 0.25};
    c.theme.text = TextStyle{14, std::nan(""), "2px"};
    EXPECT_EQ(
        served::theme_message(c),
        R"({"colorScheme":"dark","params":{"accent":"#f00","bg_color":"#000"},"button":{"bg":"a","text":"b","radius":"c","font":"d","padding":"e","height":"f","pressedOpacity":0.5,"disabledOpacity":0.25},"text":{"fontSize":14,"padding":"2px"},"type":"theme"})");
}

// The content insets carry two corner values that the device insets lack. The policy is compared
// exactly, and everything but compat, including Compat and the empty string, goes out as strict.
TEST(HostedMessages, InsetSurfaceAndPolicyMessages) {
    ServedContext c;
    c.content_safe_area = ContentSafeArea{1, 2, 3, 4, 5.5, 6};
    c.safe_area = SafeArea{7, 8, 9, 10};
    c.viewport_height = 812.35;
    EXPECT_EQ(
        served::safe_area_message(c),
        R"({"type":"safeArea","inset":{"top":1,"right":2,"bottom":3,"left":4,"cornerLeft":5.5,"cornerRight":6}})");
    EXPECT_EQ(served::device_safe_area_message(c),
              R"({"type":"deviceSafeArea","inset":{"top":7,"right":8,"bottom":9,"left":10}})");
    EXPECT_EQ(served::surface_message(c),
              R"({"type":"surface","surface":"message","viewportHeight":812.35})");
    c.profile_surface = true;
    EXPECT_EQ(served::surface_message(c),
              R"({"type":"surface","surface":"profile","viewportHeight":812.35})");
    const std::pair<std::string, std::string_view> policies[] = {
        {"compat", "compat"}, {"Compat", "strict"}, {"strict", "strict"}, {"", "strict"}};
    for (const auto& [policy, want] : policies) {
        c.policy = policy;
        EXPECT_EQ(served::policy_message(c),
                  R"({"type":"policy","policy":")" + std::string(want) + R"("})");
    }
}

class HostedOps : public HostRig {
  protected:
    void announce() {
        on_host([](ServedContext& c, ServedState& s) { served::announce(c, s); });
    }
    // The scheme varies and the single parameter k=v is fixed, which is why the engine's lines end
    // in k=v.
    void theme(std::string scheme) {
        on_host([scheme](ServedContext& c, ServedState& s) {
            served::apply_theme(c, s, HostTheme{scheme, {{"k", "v"}}, {}, {}});
        });
    }
    // Reduces each JSON line to its type and keeps lines without one, such as start or scheme
    // dark, as they are, so that one list shows the order of both.
    std::vector<std::string> types_sent() {
        std::vector<std::string> out;
        for (const std::string& line : sink_lines->all()) {
            auto v = json::parse(line);
            // Points into the parsed value, so v has to live until the type has been copied out.
            const json::JsonValue* t = v ? v->get("type") : nullptr;
            out.push_back(t && t->is_string() ? std::string(t->as_string()) : line);
        }
        return out;
    }
};

// The context collects the changes until announce builds one set of first messages from their
// latest values. With the renderer not ready those messages are held, and the test reads them from
// there.
TEST_F(HostedOps, ChangesBeforeTheAnnounceGoOutOnlyWithTheFirstMessages) {
    // Comes before the with_ helpers, since a build drops the state they fill.
    build(profile_config());
    with_sink();
    with_engine();
    with_validator();
    // Answers with a batch that is not empty, so its absence from the sink and the observer is due
    // to the missing announce.
    script->set("__v_setTheme", [](const std::vector<std::string>& a) {
        return text(R"([{"theme":")" + a[0] + R"("}])");
    });
    std::vector<std::string> observed;
    state->operation_observer = [&](std::string_view b) { observed.emplace_back(b); };
    theme("dark");
    on_host([](ServedContext& c, ServedState& s) {
        served::apply_viewport_height(c, s, 300.333);
        served::apply_content_safe_area(c, s, ContentSafeArea{1, 0, 0, 0, 0, 2});
        served::apply_safe_area(c, s, SafeArea{3, 0, 0, 4});
    });
    // Only the colour scheme reached the renderer; the validator and the
    // engine heard of the theme at once.
    EXPECT_EQ(sink_lines->all(), (std::vector<std::string>{"scheme dark"}));
    EXPECT_EQ(script->taken(), (std::vector<std::string>{"__v_setTheme dark"}));
    EXPECT_TRUE(observed.empty());
    EXPECT_EQ(engine_lines->all(),
              (std::vector<std::string>{"theme dark k=v", "content area 1 2", "safe area 3 4"}));

    // The second announce must change nothing: there is one start line and five held texts, not
    // ten.
    announce();
    announce();
    ready();
    EXPECT_EQ(types_sent(), (std::vector<std::string>{"scheme dark", "start"}));
    on_host([&](ServedContext& c, ServedState&) {
        std::vector<std::string> texts;
        for (const HeldMessage& m : c.held) {
            // The announce's own messages are held uncounted, so they do not add to the context's
            // held totals.
            EXPECT_FALSE(m.counted);
            texts.push_back(m.text);
        }
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_NE(texts[0].find(R"("colorScheme":"dark")"), std::string::npos);
        // The 300.333 set above was rounded when it was applied.
        EXPECT_EQ(texts[1], R"({"type":"surface","surface":"profile","viewportHeight":300.33})");
        EXPECT_EQ(
            texts[2],
            R"({"type":"safeArea","inset":{"top":1,"right":0,"bottom":0,"left":0,"cornerLeft":0,"cornerRight":2}})");
        EXPECT_EQ(texts[3],
                  R"({"type":"deviceSafeArea","inset":{"top":3,"right":0,"bottom":0,"left":4}})");
        EXPECT_EQ(texts[4], R"({"type":"policy","policy":"strict"})");
    });
}

// Each theme change gives the scheme, the theme message and the validator's batch, in that order.
// The batch goes out even when it is empty, but the observer hears only of the one with content.
TEST_F(HostedOps, ChangesAfterTheAnnounceAreSentAsTheyHappen) {
    build(profile_config());
    with_sink();
    with_validator();
    std::vector<std::string> observed;
    state->operation_observer = [&](std::string_view b) { observed.emplace_back(b); };
    announce();
    ready();
    // Drops the start line, so the indexes below count from the first theme change.
    sink_lines->clear();
    theme("light");  // "__v_setTheme" answers nothing: an empty batch, not observed
    script->set("__v_setTheme", [](const std::vector<std::string>&) { return text("[1]"); });
    theme("dark");
    // 5000 is above the limit of 4000, so the height becomes 0, and the surface message is still
    // sent.
    on_host([](ServedContext& c, ServedState& s) { served::apply_viewport_height(c, s, 5000); });
    EXPECT_EQ(types_sent(), (std::vector<std::string>{"scheme light", "theme", "ops", "scheme dark",
                                                      "theme", "ops", "surface"}));
    EXPECT_EQ(sink_lines->all()[2], R"({"type":"ops","ops":[]})");
    EXPECT_EQ(sink_lines->all()[5], R"({"type":"ops","ops":[1]})");
    EXPECT_EQ(sink_lines->all()[6], R"({"type":"surface","surface":"profile","viewportHeight":0})");
    EXPECT_EQ(observed, (std::vector<std::string>{"[1]"}));
}

// Closing cuts off the renderer and the validator, while the context still stores the theme. A
// safe area is neither stored nor passed on.
TEST_F(HostedOps, AClosedStateKeepsTheThemeButTellsNoOne) {
    with_sink();
    with_engine();
    with_validator();
    announce();
    ready();
    sink_lines->clear();
    // Set after the announce and the ready flag, so the silence below comes from the closed flag
    // alone.
    state->closed.store(true);
    theme("dark");
    on_host([](ServedContext& c, ServedState& s) {
        EXPECT_EQ(c.color_scheme, "dark");
        served::apply_safe_area(c, s, SafeArea{1, 1, 1, 1});
        EXPECT_EQ(c.safe_area, SafeArea{});
    });
    EXPECT_TRUE(sink_lines->all().empty());
    EXPECT_TRUE(script->taken().empty());
    // The engine still hears of the theme.
    EXPECT_EQ(engine_lines->all(), (std::vector<std::string>{"theme dark k=v"}));
}

// The operations are called from the test's thread, and the engine's lines must keep the order of
// the calls.
TEST_F(HostedOps, SessionOperationsReachTheEngine) {
    with_engine();
    auto session = std::make_shared<ServedSession>(std::move(*host), state);
    // The session took the host thread over, so the emptied optional keeps teardown from releasing
    // a moved-from host.
    host.reset();
    served::set_data(*session, DataTexts{"c", std::nullopt});
    served::set_visible(*session, false);
    served::post_message(*session, "bye");
    served::set_theme(*session, HostTheme{"dark", {}, {}, {}});
    EXPECT_EQ(served::query(*session, "q"), "answer q");
    EXPECT_EQ(engine_lines->all(), (std::vector<std::string>{"data c -", "hidden", "message bye",
                                                             "theme dark", "query q"}));
    // Without an engine a query returns an error text instead of waiting for an answer.
    state->take_engine();
    EXPECT_EQ(served::query(*session, "q"), "ERROR no runtime");
    session.reset();
}

// Text goes to the transport's sink and binary messages to its binary entry. Whatever arrives
// before its receiver is set is dropped and not kept for later, so neither dropped nor the first
// 0xFF message appears in the list.
TEST_F(HostedOps, RendererMessagesGoStraightToTheTransportsSink) {
    auto transport = std::make_shared<TimedTransport>(link, [c = clock] { return c->load(); });
    auto session = std::make_shared<ServedSession>(std::move(*host), state);
    host.reset();
    served::renderer_message(*session, *transport, "dropped");
    transport->set_sink(std::make_shared<glue::HostMessageSink>(
        std::make_unique<rig::RecordingSink>(sink_lines), nullptr, nullptr));
    served::renderer_message(*session, *transport, R"({"k":1})");
    // Controls and platform input go to the binary entry.
    served::renderer_message(*session, *transport, "\xFF\x01");
    transport->set_binary_entry([this](std::string_view bytes) {
        // The cast makes 0xFF print as 255 where char is signed.
        sink_lines->add("binary " + std::to_string(uint8_t(bytes[0])));
    });
    served::renderer_message(*session, *transport, "\xFF\x07");
    served::renderer_message(*session, *transport, std::string("\x05\x01", 2));
    // The leading space is not a binary mark, so this goes to the sink as text, with the space
    // kept.
    served::renderer_message(*session, *transport, " []");
    EXPECT_EQ(sink_lines->all(),
              (std::vector<std::string>{R"({"k":1})", "binary 255", "binary 5", " []"}));
    session.reset();
}

}  // namespace
}  // namespace helper

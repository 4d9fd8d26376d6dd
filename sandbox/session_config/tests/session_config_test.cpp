#include "sandbox/session_config/session_config.h"

#include <gtest/gtest.h>

namespace helper {
namespace {

constexpr std::string_view kBase =
    R"("innerWidth":360,"innerHeight":640,"devicePixelRatio":2,"theme":"dark")";

// A configuration of the four required keys plus `extra` members.
std::string config(std::string_view extra = "") {
    std::string s = "{";
    s += kBase;
    if (!extra.empty()) {
        s += ",";
        s += extra;
    }
    return s + "}";
}

TEST(SessionConfig, RequiredKeysAloneGiveTheDefaults) {
    auto c = SessionConfig::parse(config());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->inner_width, 360);
    EXPECT_EQ(c->inner_height, 640);
    EXPECT_EQ(c->device_pixel_ratio, 2);
    EXPECT_EQ(c->theme, "dark");
    EXPECT_EQ(c->memory_limit_bytes, 8388608u);
    EXPECT_EQ(c->cpu_limit_ms, 500);
    EXPECT_EQ(c->cpu_quota_ms, 300);
    EXPECT_EQ(c->cpu_quota_window_ms, 1000);
    EXPECT_EQ(c->cpu_kill_after_ms, 0);
    EXPECT_EQ(c->main_thread_quota_ms, 100);
    EXPECT_EQ(c->max_timers, 64);
    EXPECT_TRUE(c->visible);
    EXPECT_EQ(c->locale, "en-US");
    EXPECT_EQ(c->policy, "strict");
    EXPECT_TRUE(c->theme_params.empty());
    EXPECT_FALSE(c->storage.local);
    EXPECT_FALSE(c->data.chat_data);
    EXPECT_FALSE(c->context.viewer);
    EXPECT_TRUE(c->features.empty());
}

TEST(SessionConfig, RefusedTexts) {
    const std::string cases[] = {
        R"({"innerWidth":360,"innerHeight":640,"devicePixelRatio":2})",
        R"({"innerWidth":360,"innerHeight":640,"devicePixelRatio":2,"theme":1})",
        R"({"innerWidth":"360","innerHeight":640,"devicePixelRatio":2,"theme":"dark"})",
        R"({"innerHeight":640,"devicePixelRatio":2,"theme":"dark"})",
        "[1]",
        "not json",
        config("") + "x",
        // Nesting past depth 8 anywhere fails the whole text.
        config(R"("deep":[[[[[[[[1]]]]]]]])"),
    };
    for (const std::string& text : cases) EXPECT_FALSE(SessionConfig::parse(text)) << text;
    EXPECT_TRUE(SessionConfig::parse(config(R"("deep":[[[[[[[1]]]]]]])")));
}

TEST(SessionConfig, SizeLimitIsOneMebibyte) {
    std::string text = config(R"("pad":")");
    std::string exact = text + std::string(kClientJsonMaxBytes - text.size() - 2, 'p') + "\"}";
    ASSERT_EQ(exact.size(), kClientJsonMaxBytes);
    EXPECT_TRUE(SessionConfig::parse(exact));
    std::string over = text + std::string(kClientJsonMaxBytes - text.size() - 1, 'p') + "\"}";
    EXPECT_FALSE(SessionConfig::parse(over));
}

TEST(SessionConfig, NumberConversions) {
    struct Case {
        const char* extra;
        uint32_t memory;
        int32_t timers;
    };
    const Case cases[] = {
        {R"("memoryLimitBytes":-5)", 0, 64},
        {R"("memoryLimitBytes":1e12)", 4294967295u, 64},
        {R"("memoryLimitBytes":1048576.9)", 1048576, 64},
        {R"("memoryLimitBytes":"9")", 8388608, 64},
        {R"("maxTimers":3e9)", 8388608, 2147483647},
        {R"("maxTimers":-3e9)", 8388608, -2147483647 - 1},
        {R"("maxTimers":-2.5)", 8388608, -2},
        {R"("maxTimers":true)", 8388608, 64},
    };
    for (const Case& c : cases) {
        auto cfg = SessionConfig::parse(config(c.extra));
        ASSERT_TRUE(cfg) << c.extra;
        EXPECT_EQ(cfg->memory_limit_bytes, c.memory) << c.extra;
        EXPECT_EQ(cfg->max_timers, c.timers) << c.extra;
    }
    auto limits = SessionConfig::parse(config(R"("cpuLimitMs":-1,"cpuQuotaMs":5000)"));
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->cpu_limit_ms, -1);  // passed on as read
    EXPECT_EQ(limits->cpu_quota_ms, 5000);
}

TEST(SessionConfig, WrongTypesKeepTheDefault) {
    auto c = SessionConfig::parse(config(
        R"("visible":0,"locale":5,"policy":null,"features":"x","themeParams":{"a":"1","b":2})"));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->visible);
    EXPECT_EQ(c->locale, "en-US");
    EXPECT_EQ(c->policy, "strict");
    EXPECT_TRUE(c->features.empty());
    EXPECT_TRUE(c->theme_params.empty());
    auto d = SessionConfig::parse(config(R"("visible":false,"features":["x",1])"));
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->visible);
    EXPECT_TRUE(d->features.empty());
}

TEST(SessionConfig, MapsListsAndNestedRecords) {
    auto c = SessionConfig::parse(
        config(R"("themeParams":{"b":"2","a":"1","b":"3"},"features":["x","y"],)"
               R"("safeArea":{"top":1,"right":"2","bottom":3.5},)"
               R"("contentSafeArea":{"cornerLeft":4,"cornerRight":5,"left":6},)"
               R"("storage":{"local":{"k":"v"},"session":{"k":1}},)"
               R"("data":{"chatData":"c","publicData":7},)"
               R"("innerWidth":1)"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->inner_width, 360);  // the first of duplicate keys
    EXPECT_EQ(c->theme_params, (StringMap{{"a", "1"}, {"b", "3"}}));
    EXPECT_EQ(c->features, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(c->safe_area, (SafeArea{1, 0, 3.5, 0}));
    EXPECT_EQ(c->content_safe_area, (ContentSafeArea{0, 0, 0, 6, 4, 5}));
    ASSERT_TRUE(c->storage.local);
    EXPECT_EQ(c->storage.local->at("k"), "v");
    EXPECT_FALSE(c->storage.session);
    EXPECT_EQ(c->data, (DataTexts{"c", std::nullopt}));
}

TEST(SessionConfig, Context) {
    struct Case {
        const char* context;
        bool viewer;
        int64_t id;
        bool profile;
    };
    const Case cases[] = {
        {R"({"viewer":{"id":"7"}})", false, 0, false},
        {R"({"viewer":{"id":7.9}})", true, 7, false},
        {R"({"viewer":{"id":-7.9}})", true, -7, false},
        {R"({"viewer":{"id":9223372036854775808}})", false, 0, false},
        {R"({"viewer":{"id":-9223372036854775808}})", true, INT64_MIN, false},
        {R"({"surface":"Profile"})", false, 0, false},
        {R"({"surface":"profile"})", false, 0, true},
    };
    for (const Case& c : cases) {
        auto cfg = SessionConfig::parse(config(std::string("\"context\":") + c.context));
        ASSERT_TRUE(cfg) << c.context;
        EXPECT_EQ(bool(cfg->context.viewer), c.viewer) << c.context;
        if (c.viewer) {
            EXPECT_EQ(cfg->context.viewer->id, c.id) << c.context;
        }
        EXPECT_EQ(cfg->context.profile_surface, c.profile) << c.context;
    }
    auto full = SessionConfig::parse(
        config(R"("context":{"isCopy":true,"canQuery":1,"preview":true,"chatType":"group",)"
               R"("viewer":{"id":3,"first_name":"Ana","username":5,"is_premium":"yes"}})"));
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->context.is_copy);
    EXPECT_FALSE(full->context.can_query);
    EXPECT_TRUE(full->context.preview);
    EXPECT_EQ(full->context.chat_type, "group");
    EXPECT_EQ(full->context.viewer->first_name, "Ana");
    EXPECT_FALSE(full->context.viewer->username);
    EXPECT_FALSE(full->context.viewer->is_premium);
}

TEST(RequestOutcome, Forms) {
    using K = RequestOutcome::Kind;
    struct Case {
        const char* text;
        K kind;
        uint8_t code;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"nope", K::none, 0, std::nullopt},
        {"[]", K::none, 0, std::nullopt},
        {"{}", K::none, 0, std::nullopt},
        {R"({"other":1})", K::none, 0, std::nullopt},
        {R"({"unsupported":false})", K::unsupported, 0, std::nullopt},
        {R"({"failure":"TIMEOUT","answer":"x"})", K::failure, 1, std::nullopt},
        {R"({"failure":"BAD_REQUEST"})", K::failure, 5, std::nullopt},
        {R"({"failure":"timeout"})", K::failure, 6, std::nullopt},
        {R"({"failure":3,"answer":"x"})", K::answer, 0, "x"},
        {R"({"answer":null})", K::answer, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        RequestOutcome o = RequestOutcome::parse(c.text);
        EXPECT_EQ(o.kind, c.kind) << c.text;
        EXPECT_EQ(o.failure_code, c.code) << c.text;
        EXPECT_EQ(o.answer, c.answer) << c.text;
    }
}

TEST(HostTheme, RequiresAColorSchemeAndReadsStyles) {
    auto none = parse_client_json(R"({"params":{}})");
    EXPECT_FALSE(HostTheme::parse(&*none));
    auto v = parse_client_json(
        R"({"colorScheme":"dark","params":{"a":"b"},"button":{"bg":"#fff","radius":4,"pressedOpacity":0.5},"text":"big"})");
    auto t = HostTheme::parse(&*v);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->color_scheme, "dark");
    EXPECT_EQ(t->params.at("a"), "b");
    EXPECT_EQ(t->button.bg, "#fff");
    EXPECT_FALSE(t->button.radius);
    EXPECT_EQ(t->button.pressed_opacity, 0.5);
    EXPECT_FALSE(t->text.font_size);
}

TEST(ClientJson, KeepsLoneSurrogates) {
    auto v = parse_client_json(R"("\ud800")");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->as_string(), "\xED\xA0\x80");
}

}  // namespace
}  // namespace helper

// End-to-end demonstration of the JSON module on a widget's session
// configuration: parse it with the limits a session uses, read values,
// change and add entries, and write it back. Prints each step.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sandbox/json/json.h"

namespace {

constexpr std::string_view kSessionText = R"({
  "innerWidth": 360,
  "innerHeight": 640.5,
  "devicePixelRatio": 2.625,
  "theme": "dark",
  "memoryLimitBytes": 16777216,
  "cpuLimitMs": 500,
  "maxTimers": 64,
  "visible": true,
  "themeParams": { "bg_color": "#17212b", "text_color": "#f5f5f5", "accent": "#5288c1" },
  "locale": "pt-BR",
  "safeArea": { "top": 24, "right": 0, "bottom": 34.5, "left": 0 },
  "data": { "chatData": "{\"round\":3}", "publicData": "S\u00e3o Paulo \ud83c\udf34" },
  "context": {
    "isCopy": false, "canQuery": true, "chatType": "group",
    "viewer": { "id": 90071992547409, "first_name": "Ana", "is_premium": true }
  },
  "policy": "strict",
  "features": ["haptics", "canvas", "storage"]
})";

void say(const std::string& line) {
    // Passing the line as an argument, not as the format, keeps any percent sign in the data
    // literal.
    std::printf("  %s\n", line.c_str());
}

TEST(JsonDemo, SessionConfigurationRoundTrip) {
    std::printf("\nJSON demo: a widget session configuration (%zu bytes)\n", kSessionText.size());

    // Session configurations are read with depth 8 and lone surrogates kept.
    auto parsed = json::parse(kSessionText, 8, true);
    ASSERT_TRUE(parsed.has_value());
    // A reference into the parsed result, so the edits further down change that tree itself and
    // `parsed` has to outlive `config`.
    json::JsonValue& config = *parsed;
    // Needed before as_object(), which stops the process when the value is of another kind.
    ASSERT_TRUE(config.is_object());
    say("parsed: an object of " + std::to_string(config.as_object().size()) + " entries");
    EXPECT_EQ(config.as_object().size(), 15u);

    // get() returns a pointer into the tree, null when the key is absent. Appending entries can
    // move the object's storage, so these pointers are only used before the inserts.
    const json::JsonValue* width = config.get("innerWidth");
    const json::JsonValue* ratio = config.get("devicePixelRatio");
    ASSERT_TRUE(width && width->is_number() && ratio && ratio->is_number());
    say("viewport: " + json::write_number(width->as_number()) + " x " +
        json::write_number(config.get("innerHeight")->as_number()) + " at ratio " +
        json::write_number(ratio->as_number()));
    EXPECT_EQ(width->as_number(), 360);
    EXPECT_EQ(ratio->as_number(), 2.625);

    const json::JsonValue* viewer = config.get("context")->get("viewer");
    ASSERT_NE(viewer, nullptr);
    say("viewer: " + std::string(viewer->get("first_name")->as_string()) + ", id " +
        json::write_number(viewer->get("id")->as_number()));
    // Numbers are read as doubles; this id is below 2^53, so it comes through with no digit lost.
    EXPECT_EQ(viewer->get("id")->as_number(), 90071992547409.0);

    const std::string public_data(config.get("data")->get("publicData")->as_string());
    say("public data: " + public_data);
    EXPECT_EQ(public_data, "S\xC3\xA3o Paulo \xF0\x9F\x8C\xB4");

    std::string features;
    for (const json::JsonValue& f : config.get("features")->as_array()) {
        // The text is empty only before the first feature, so no separator leads the list.
        features += features.empty() ? "" : ", ";
        features += f.as_string();
    }
    say("features: " + features);
    EXPECT_EQ(features, "haptics, canvas, storage");
    EXPECT_EQ(config.get("surface"), nullptr);
    say("surface: absent, so the caller takes its default");

    // Change one entry in place and append two.
    config.insert_str("theme", "light");
    config.insert_int("maxTimers", 16);
    config.insert_bool("surface", false);
    config.get("themeParams")->insert_str("bg_color", "#ffffff");
    // A deep copy: cornerLeft, added next, shows up in contentSafeArea while safeArea keeps its
    // four entries.
    json::JsonValue insets = config.get("safeArea")->clone();
    insets.insert_f64("cornerLeft", 12.5);
    config.insert("contentSafeArea", std::move(insets));
    say("changed theme, maxTimers and bg_color; added surface and contentSafeArea");
    // 15 parsed entries plus the two new keys; replacing theme and maxTimers adds none.
    EXPECT_EQ(config.as_object().size(), 17u);
    EXPECT_EQ(config.as_object()[3].key, "theme");  // replaced in place

    std::string text = json::to_string(config);
    say("written back (" + std::to_string(text.size()) + " bytes):");
    say(text);
    // Entries keep their parsed order with new ones last, and whitespace is gone. Quotes inside
    // chatData are escaped again, but non-ASCII text is written as plain UTF-8, so those bytes sit
    // in an ordinary literal where `\x` works.
    EXPECT_EQ(
        text,
        R"({"innerWidth":360,"innerHeight":640.5,"devicePixelRatio":2.625,"theme":"light",)"
        R"("memoryLimitBytes":16777216,"cpuLimitMs":500,"maxTimers":16,"visible":true,)"
        R"("themeParams":{"bg_color":"#ffffff","text_color":"#f5f5f5","accent":"#5288c1"},)"
        R"("locale":"pt-BR","safeArea":{"top":24,"right":0,"bottom":34.5,"left":0},)"
        R"("data":{"chatData":"{\"round\":3}","publicData":"S)"
        "\xC3\xA3o Paulo \xF0\x9F\x8C\xB4"
        R"("},"context":{"isCopy":false,"canQuery":true,"chatType":"group",)"
        R"("viewer":{"id":90071992547409,"first_name":"Ana","is_premium":true}},)"
        R"("policy":"strict","features":["haptics","canvas","storage"],"surface":false,)"
        R"("contentSafeArea":{"top":24,"right":0,"bottom":34.5,"left":0,"cornerLeft":12.5}})");

    // The written text parses again to the same text.
    auto again = json::parse(text, 8, true);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(json::to_string(*again), text);
    say("the written text parses back to the same document");

    // One level more than the session limit allows fails the whole text.
    std::string too_deep = R"({"a":[[[[[[[[1]]]]]]]]})";
    // The object is level 1 and its eight nested arrays are levels 2 to 9. The brackets balance,
    // so depth alone causes the refusal.
    EXPECT_FALSE(json::parse(too_deep, 8, true).has_value());
    say("a text nested 9 levels deep is refused under the session limit of 8");
}

}  // namespace

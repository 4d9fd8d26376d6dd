/*
 * Exercises the checks on what the client supplies at the start of a widget: locale, chat type,
 * data texts, viewer, theme colours and stored values. Inputs are built directly as the session
 * configuration's structs, so no client JSON is parsed here. The tests separate three outcomes: a
 * value refused whole, a value kept with its bad fields removed and named, and a bad entry left
 * out silently. Where JSON is produced, its exact text is compared, which fixes the key order too.
 */
#include "sandbox/sdk_policy/sdk_policy.h"

#include <gtest/gtest.h>

namespace sandbox::sdk_policy {
namespace {

TEST(SdkPolicy, Locales) {
    for (const char* ok : {"en-US", "sr-Latn-RS", "de", "abcdefgh-12345678"})
        EXPECT_EQ(check_locale(ok), std::string(ok)) << ok;
    for (const char* bad :
         {"", "e", "en-", "en--US", "abcdefghi", "en-123456789", "en_US", "en-US ", "1n-US"})
        EXPECT_EQ(check_locale(bad), std::nullopt) << bad;
    EXPECT_EQ(check_locale("en-" + std::string(32, 'a')),
              std::nullopt);  // 35 bytes but subtag too long
    // Five subtags of at most eight characters, 35 bytes in total. The next case lengthens the
    // last subtag from seven to eight, still a legal subtag, so its refusal comes from the total
    // length alone.
    EXPECT_EQ(check_locale("ab-cdefgh-ijklmnop-qrstuvwx-yz12345"),
              "ab-cdefgh-ijklmnop-qrstuvwx-yz12345");
    EXPECT_EQ(check_locale("ab-cdefgh-ijklmnop-qrstuvwx-yz123456"), std::nullopt);  // 36 bytes
}

TEST(SdkPolicy, ChatTypes) {
    for (const char* ok : {"private", "group", "supergroup", "channel"})
        EXPECT_EQ(check_chat_type(ok), std::string(ok));
    for (const char* bad : {"", "Group", "bot"}) EXPECT_EQ(check_chat_type(bad), std::nullopt);
}

TEST(SdkPolicy, BotData) {
    // One text sits exactly on the 1024-byte limit and the other one byte above it.
    helper::DataTexts raw{std::string(1024, 'a'), std::string(1025, 'b')};
    CheckedData c = check_bot_data(raw, false);
    EXPECT_EQ(c.data.chat_data, raw.chat_data);
    EXPECT_EQ(c.data.public_data, std::nullopt);
    EXPECT_EQ(c.dropped, DroppedFields{"publicData"});
    // The explicit length 3 is needed; without it the string would end at the NUL and the test
    // would see a plain "a".
    CheckedData nul = check_bot_data({std::string("a\0b", 3), std::string()}, false);
    EXPECT_EQ(nul.data.chat_data, std::nullopt);
    EXPECT_EQ(nul.data.public_data, std::nullopt);  // empty: absent, unnamed
    EXPECT_EQ(nul.dropped, DroppedFields{"chatData"});
    // Both are malformed UTF-8: an overlong encoding of NUL and an encoded surrogate half.
    CheckedData bad = check_bot_data({std::string("\xC0\x80"), std::string("\xED\xA0\x80")}, false);
    EXPECT_EQ(bad.dropped, (DroppedFields{"chatData", "publicData"}));
    // The chat data is far over the limit yet goes unnamed in dropped: in a forwarded copy it is
    // withheld before its content matters.
    CheckedData copy = check_bot_data({std::string(5000, 'x'), std::string("p")}, true);
    EXPECT_EQ(copy.data.chat_data, std::nullopt);
    EXPECT_EQ(copy.data.public_data, "p");
    EXPECT_TRUE(copy.dropped.empty());
}

TEST(SdkPolicy, Viewer) {
    EXPECT_FALSE(check_viewer(std::nullopt).viewer);
    // The last id is 2^53, one above the largest integer that JavaScript numbers hold exactly. A
    // bad id refuses the whole viewer, and the short username is then not reported.
    for (int64_t id : {int64_t(0), int64_t(-3), int64_t(9'007'199'254'740'992)}) {
        helper::SessionViewer v;
        v.id = id;
        v.username = "x";
        CheckedViewer c = check_viewer(v);
        EXPECT_FALSE(c.viewer) << id;
        EXPECT_TRUE(c.dropped.empty());
    }
    helper::SessionViewer v;
    v.id = 42;
    v.first_name = std::string(65, 'a');
    v.last_name = std::string(32, '\xF0');  // malformed
    v.username = "abcd";
    v.is_premium = true;
    CheckedViewer c = check_viewer(v);
    ASSERT_TRUE(c.viewer);
    EXPECT_EQ(c.dropped, (DroppedFields{"first_name", "last_name", "username"}));
    EXPECT_EQ(json::to_string(viewer_json(*c.viewer)), R"({"id":42,"is_premium":true})");
    // That is 32 letters, 16 NULs and one character of two units. NUL is accepted in a name,
    // unlike in the data texts.
    v.first_name = std::string(32, 'x') + std::string(16, '\0') + "\xF0\x9F\x98\x80";  // 50 units
    v.last_name = "Ann";
    v.username = "ann_1";
    v.is_premium = false;
    c = check_viewer(v);
    ASSERT_TRUE(c.viewer);
    EXPECT_TRUE(c.dropped.empty());
    json::JsonValue j = viewer_json(*c.viewer);
    // The four are id, both names and username; is_premium is written only when true.
    EXPECT_EQ(j.as_object().size(), 4u);
    EXPECT_EQ(j.as_object()[3].key, "username");
}

TEST(SdkPolicy, ThemeParams) {
    // The last two entries both hold valid colours, but "other" is not a known key. Short forms, a
    // missing "#" and non-hex digits also drop an entry.
    helper::StringMap in{{"text_color", "#ABCDEF"}, {"bg_color", "#fff"},
                         {"link_color", "123456"},  {"hint_color", "#12345g"},
                         {"other", "#000000"},      {"accent_text_color", "#00aa00"}};
    ThemeParams p = check_theme_params(in);
    EXPECT_EQ(p, (ThemeParams{{"text_color", "#abcdef"}, {"accent_text_color", "#00aa00"}}));
    // Table order, not the map's.
    EXPECT_EQ(json::to_string(theme_params_json(p)),
              R"({"text_color":"#abcdef","accent_text_color":"#00aa00"})");
}

TEST(SdkPolicy, StoragePreload) {
    helper::StorageMaps s;
    s.local = helper::StringMap{{"b", "2"}, {"a", "1"}};
    CheckedStorage c = check_storage_preload(s);
    EXPECT_TRUE(c.accepted);
    EXPECT_EQ(json::to_string(c.value), R"({"local":{"a":"1","b":"2"},"session":{}})");
    // The local area already holds 4 bytes, so both areas together have 4100 and still pass: the
    // quota applies to each area on its own.
    s.session = helper::StringMap{{"k", std::string(4095, 'v')}};  // exactly 4096
    EXPECT_TRUE(check_storage_preload(s).accepted);
    // One byte more, 2 + 4095 = 4097, refuses the preload as a whole, including the local area
    // that fits.
    s.session = helper::StringMap{{"kk", std::string(4095, 'v')}};
    c = check_storage_preload(s);
    EXPECT_FALSE(c.accepted);
    EXPECT_EQ(json::to_string(c.value), "{}");
}

}  // namespace
}  // namespace sandbox::sdk_policy

// atob and btoa on the global object of every engine.
#include <gtest/gtest.h>

#include <string>

#include "sandbox/korva_embed/js_context.h"
#include "sandbox/korva_embed/web/tests/base64_cases.h"

namespace korva_embed {
namespace {

std::string run(JsContext& js, std::string_view source) {
    const RunResult r = js.run_script(source, false);
    if (r.kind == RunResult::Kind::Number) return "number " + host_number_text(r.number);
    if (r.kind == RunResult::Kind::Text) return r.text.value_or("<absent>");
    return "error " + r.text.value_or("");
}

TEST(WebFunctions, AtobDecodesForgivingBase64) {
    auto js = JsContext::create(0, nullptr);
    ASSERT_TRUE(js.has_value());
    const std::string invalid =
        "error InvalidCharacterError: The string to be decoded is not correctly encoded/5";
    const struct {
        const char* input;
        std::string expected;  // the decoded string's UTF-8 text, or the error
    } cases[] = {
        {"' QQ==\\n'", "A"},
        {"'QQ'", "A"},
        {"'QUI='", "AB"},
        {"'QUJD'", "ABC"},
        {"'\\tQ U\\fJ\\rD\\n'", "ABC"},
        {"'/w=='", "\xC3\xBF"},
        {"'AA=='", std::string(1, '\0')},
        {"'QR=='", "A"},
        {"''", ""},
        {"'Q'", invalid},
        {"'Q==='", invalid},
        {"'QQ=a'", invalid},
        {"'QQ='", invalid},
        {"'Q\\u000bQ'", invalid},
        {"'QQ\\u00e9'", invalid},
        {"undefined", invalid},
        {"", invalid},
    };
    for (const auto& k : cases) {
        const std::string source =
            "var r; try { r = atob(" + std::string(k.input) +
            "); } catch (e) { r = 'error ' + e.name + ': ' + e.message + '/' + e.code } r";
        EXPECT_EQ(run(**js, source), k.expected) << k.input;
    }
}

TEST(WebFunctions, AtobPassesTheWebPlatformTable) {
    auto js = JsContext::create(0, nullptr);
    ASSERT_TRUE(js.has_value());
    ASSERT_TRUE((*js)
                    ->run_script("function decode(s) { try { return atob(s) } catch (e) { return "
                                 "'error ' + e.name } }",
                                 false)
                    .ok());
    for (const korva::web::testing::Case& c : korva::web::testing::kCases) {
        // Each decoded byte is the code point of its value.
        std::string expected = "error InvalidCharacterError";
        if (c.ok) {
            expected.clear();
            for (const uint8_t b : c.bytes) {
                if (b < 0x80) {
                    expected += char(b);
                } else {
                    expected += char(0xC0 | (b >> 6));
                    expected += char(0x80 | (b & 0x3F));
                }
            }
        }
        const std::vector<std::string> argument = {c.input};
        const RunResult r = (*js)->call_global("decode", argument);
        ASSERT_EQ(r.kind, RunResult::Kind::Text) << ::testing::PrintToString(c.input);
        EXPECT_EQ(r.text.value_or("<absent>"), expected) << ::testing::PrintToString(c.input);
    }
}

TEST(WebFunctions, BtoaEncodesLatin1Text) {
    auto js = JsContext::create(0, nullptr);
    ASSERT_TRUE(js.has_value());
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"'\\u00e9'", "6Q=="},
        {"''", ""},
        {"'ab'", "YWI="},
        {"'abc'", "YWJj"},
        {"'\\u0000\\u00ff'", "AP8="},
        {"", "dW5kZWZpbmVk"},
        {"12", "MTI="},
        {"'\\u20ac'", "error InvalidCharacterError: String contains an invalid character/5"},
        {"'\\ud800'", "error InvalidCharacterError: String contains an invalid character/5"},
    };
    for (const auto& k : cases) {
        const std::string source =
            "var r; try { r = btoa(" + std::string(k.input) +
            "); } catch (e) { r = 'error ' + e.name + ': ' + e.message + '/' + e.code } r";
        EXPECT_EQ(run(**js, source), k.expected) << k.input;
    }
    EXPECT_EQ(run(**js, "atob(btoa('round \\u00ff trip'))"), "round \xC3\xBF trip");
}

TEST(WebFunctions, TheGlobalsAreWritableConfigurableAndNotEnumerable) {
    auto js = JsContext::create(0, nullptr);
    ASSERT_TRUE(js.has_value());
    for (const char* name : {"atob", "btoa"}) {
        const std::string d = "var d = Object.getOwnPropertyDescriptor(globalThis, '" +
                              std::string(name) +
                              "'); '' + d.writable + d.enumerable + d.configurable + (typeof "
                              "d.value) + d.value.length";
        EXPECT_EQ(run(**js, d), "truefalsetruefunction1") << name;
    }
    // The error's own properties.
    EXPECT_EQ(
        run(**js,
            "try { atob('!') } catch (e) { var p = Object.getOwnPropertyDescriptor(e, 'code'); "
            "'' + p.writable + p.enumerable + p.configurable + (e instanceof Error) }"),
        "truefalsetruetrue");
}

}  // namespace
}  // namespace korva_embed

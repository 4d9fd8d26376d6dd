// The checks of what a widget asks of the client, one table per rule.
#include <gtest/gtest.h>

#include "sandbox/sdk_policy/sdk_policy.h"

namespace sandbox::sdk_policy {
namespace {

// A text that fails to parse is reported by the non-fatal EXPECT and replaced with a default
// value, so the remaining rows of a table still run. The row itself then tests that default value,
// which makes the parse failure the one to look at first.
json::JsonValue js(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? std::move(*v) : json::JsonValue();
}

// An accepted URL comes back rewritten, so the expected output is compared as text: scheme and
// host are lowered, the path keeps its case, and raw UTF-8 is percent-encoded. Ports are
// range-checked but not rewritten, which is why "00080" survives as written while 65536 is
// refused.
TEST(SdkPolicyLinks, NormalisedOrRefused) {
    struct Case {
        std::string_view method;
        std::string url;
        std::optional<std::string> out;
    };
    // A DNS label holds at most 63 bytes. The table uses this string as it is, which passes, and
    // with one more "a", which is refused.
    const std::string label63(63, 'a');
    std::vector<Case> cases = {
        {"openLink", "HTTPS://Example.COM/Path", "https://example.com/Path"},
        {"openLink", "https://example.com/a b", std::nullopt},
        {"openLink", "https://example.com/a%20b", "https://example.com/a%20b"},
        {"openLink", "https://example.com/a%zzb", std::nullopt},
        {"openLink", "https://example.com/a%2", std::nullopt},
        {"openLink", "https://example.com/\xC3\xA9", "https://example.com/%C3%A9"},
        {"openLink", "https://example.com/\xC3", std::nullopt},
        {"openLink", "https://example.com/\x80", std::nullopt},
        {"openLink", "https://example.com:/", std::nullopt},
        {"openLink", "https://example.com:65536/", std::nullopt},
        {"openLink", "https://example.com:123456/", std::nullopt},
        {"openLink", "https://example.com:0/", "https://example.com:0/"},
        {"openLink", "https://example.com:00080/x", "https://example.com:00080/x"},
        {"openLink", "https://user@example.com/", std::nullopt},
        {"openLink", "https://example.com./", std::nullopt},
        {"openLink", "https://example..com/", std::nullopt},
        {"openLink", "https://-example.com/", std::nullopt},
        {"openLink", "https://example-.com/", std::nullopt},
        {"openLink", "https://" + label63 + ".com/", "https://" + label63 + ".com/"},
        {"openLink", "https://" + label63 + "a.com/", std::nullopt},
        {"openLink", "https://ex_ample.com/", std::nullopt},
        {"openLink", "https:///path", std::nullopt},
        {"openLink", "http://example.com/", std::nullopt},
        {"openLink", "https://", std::nullopt},
        {"openLink", "https://example.com?q=\"x\"", std::nullopt},
        {"openLink", "https://example.com#frag", "https://example.com#frag"},
        {"openLink", "https://marvolen.me/x", std::nullopt},
        {"openLink", "https://a.b.mrvl.link/x", std::nullopt},
        {"openLink", "https://notmarvolen.me/x", "https://notmarvolen.me/x"},
        {"openMarvolenLink", "https://marvolen.me/x", "https://marvolen.me/x"},
        {"openMarvolenLink", "https://t.marvolen.link/x", "https://t.marvolen.link/x"},
        {"openMarvolenLink", "https://example.com/x", std::nullopt},
        {"openLink", "https://example.com/" + std::string(236, 'p'),
         "https://example.com/" + std::string(236, 'p')},
        {"openLink", "https://example.com/" + std::string(234, 'p') + "\xC3\xA9", std::nullopt},
        {"openLink", "https://example.com/" + std::string(237, 'p'), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_link_url(c.method, c.url), c.out) << c.method << " " << c.url;
}

TEST(SdkPolicyBridge, TextsLabelsAnchorsAndOptions) {
    std::string two_units;
    // Each character takes four UTF-8 bytes and two UTF-16 units, so 128 of them make 512 bytes
    // but 256 units. Acceptance here, together with the 256 plain letters below, shows that the
    // limit counts units and not bytes.
    for (int i = 0; i < 128; ++i) two_units += "\xF0\x9F\x98\x80";
    EXPECT_EQ(check_copy_text(two_units), two_units);
    EXPECT_EQ(check_copy_text(two_units + two_units), std::nullopt);
    EXPECT_EQ(check_copy_text(""), std::nullopt);
    EXPECT_EQ(check_copy_text("\xFF"), std::nullopt);
    EXPECT_EQ(check_copy_text(std::string(256, 'x')), std::string(256, 'x'));

    // The argument is raw JSON, so the check has to settle the type as well as the length: a
    // number is refused, not turned into text.
    EXPECT_EQ(check_label(js("\"pay\"")), "pay");
    EXPECT_EQ(check_label(js("\"\"")), std::nullopt);
    EXPECT_EQ(check_label(js("\"" + std::string(65, 'l') + "\"")), std::nullopt);
    EXPECT_EQ(check_label(js("5")), std::nullopt);

    // The match is exact, including case; a widget that sends "Top" gets a refusal, not a default
    // anchor.
    EXPECT_EQ(check_resize_anchor(js("\"top\"")), "top");
    EXPECT_EQ(check_resize_anchor(js("\"bottom\"")), "bottom");
    EXPECT_EQ(check_resize_anchor(js("\"Top\"")), std::nullopt);
    EXPECT_EQ(check_resize_anchor(js("1")), std::nullopt);

    struct Opt {
        std::string_view text;
        // Empty stands for a refusal of the whole options value, which differs from accepted
        // options whose wallet flag is false.
        std::optional<bool> wallet;
    };
    // A null wallet reads like a missing one, but the number 1 is not taken as true, and an
    // unknown key refuses the object instead of being ignored.
    for (const Opt& o :
         {Opt{"{}", false}, Opt{R"({"wallet":true})", true}, Opt{R"({"wallet":null})", false},
          Opt{R"({"wallet":1})", std::nullopt}, Opt{R"({"other":true})", std::nullopt},
          Opt{"[]", std::nullopt}, Opt{"true", std::nullopt}}) {
        auto r = check_request_options(js(o.text));
        EXPECT_EQ(r ? std::optional<bool>(r->wallet) : std::nullopt, o.wallet) << o.text;
    }
    // Opening links and copying text need a user activation; haptics, requests and the ready call
    // do not.
    for (std::string_view m : {"openLink", "openMarvolenLink", "copyText"})
        EXPECT_TRUE(needs_activation(m));
    for (std::string_view m : {"haptic", "request", "ready"}) EXPECT_FALSE(needs_activation(m));
}

// The first argument fixes how many may follow: "impact" and "notification" need exactly one
// style, "selection" takes none. Extra arguments refuse the call, as ["impact","light",1] shows,
// and styles are case-sensitive.
TEST(SdkPolicyBridge, Haptics) {
    struct Case {
        std::string_view args;
        bool ok;
    };
    for (const Case& c : {Case{R"(["impact","light"])", true}, Case{R"(["impact","soft"])", true},
                          Case{R"(["impact","Light"])", false}, Case{R"(["impact"])", false},
                          Case{R"(["notification","warning"])", true},
                          Case{R"(["notification"])", false}, Case{R"(["selection"])", true},
                          Case{R"(["selection","light"])", false}, Case{R"([])", false},
                          Case{R"(["buzz"])", false}, Case{R"(["impact","light",1])", false}}) {
        json::JsonValue v = js(c.args);
        EXPECT_EQ(check_haptic(v.as_array()).has_value(), c.ok) << c.args;
    }
    // The table looks at acceptance alone, so this checks that the style text reaches the result.
    json::JsonValue v = js(R"(["impact","heavy"])");
    EXPECT_EQ(check_haptic(v.as_array())->style, "heavy");
}

TEST(SdkPolicyWallet, SignData) {
    // The raw address form is a workchain number, a colon and 64 hex digits. The table also takes
    // the 48-character friendly form, and refuses "0:12" as too short.
    const std::string raw = "-1:" + std::string(64, 'a');
    struct Case {
        std::string text;
        bool ok;
    };
    // A raw literal ends at the first )" so the quote just before it opens the JSON string that
    // the spliced value fills: the row with raw reads "from":"-1:aaa…". The rows hold three rules.
    // Fields of another variant refuse the request, so text with bytes fails. Base64 may mix the
    // standard and URL alphabets but needs more than padding. The network must be one of the known
    // strings, so the number -239 fails where "-239" passes.
    std::vector<Case> cases = {
        {R"({"type":"text","text":"hi"})", true},
        {R"({"type":"text","text":"hi","bytes":"AA=="})", false},
        {R"({"type":"text","text":""})", false},
        {R"({"type":"binary","bytes":"AA-_/+=="})", true},
        {R"({"type":"binary","bytes":"=="})", false},
        {R"({"type":"binary","bytes":"A*"})", false},
        {R"({"type":"cell","schema":"s","cell":"AA"})", true},
        {R"({"type":"cell","schema":")" + std::string(1025, 's') + R"(","cell":"AA"})", false},
        {R"({"type":"text","text":"hi","network":"-239"})", true},
        {R"({"type":"text","text":"hi","network":"-240"})", false},
        {R"({"type":"text","text":"hi","network":-239})", false},
        {R"({"type":"text","text":"hi","from":")" + raw + R"("})", true},
        {R"({"type":"text","text":"hi","from":")" + std::string(48, 'Q') + R"("})", true},
        {R"({"type":"text","text":"hi","from":"0:12"})", false},
        {R"({"type":"other"})", false},
        {R"("text")", false},
    };
    for (const Case& c : cases) EXPECT_EQ(check_sign_data(js(c.text)).has_value(), c.ok) << c.text;
}

TEST(SdkPolicyWallet, SendTransaction) {
    const std::string addr(48, 'E');
    // The extra text is pasted in before the closing brace, so it has to bring its own leading
    // comma.
    auto message = [&](std::string_view extra = "") {
        return R"({"address":")" + addr + R"(","amount":"10")" + std::string(extra) + "}";
    };
    // This extra lands beside the messages array, at the top level of the request, whereas the one
    // given to message lands inside a message. The two "extra" rows use this to show that unknown
    // keys are refused at both levels.
    auto with = [&](const std::string& messages, std::string_view extra = "") {
        return R"({"messages":[)" + messages + "]" + std::string(extra) + "}";
    };
    // The first text tests the number of messages, 256 small ones. The second tests their weight:
    // nine messages with 8000 payload characters each, 72,000 together.
    std::string many, nine_big;
    for (int i = 0; i < 256; ++i) many += (i ? "," : "") + message();
    for (int i = 0; i < 9; ++i)
        nine_big += (i ? "," : "") + message(R"(,"payload":")" + std::string(8000, 'A') + "\"");
    struct Case {
        std::string text;
        bool ok;
    };
    // The accepted valid_until is 2^32 - 1; zero and fractions are refused. Amounts are decimal
    // strings without a leading zero, so "0" passes and "01" fails. The raw address form, which
    // sign data takes as "from", is refused as a message address. A null payload counts as absent.
    std::vector<Case> cases = {
        {with(message()), true},
        {with(message(), R"(,"valid_until":4294967295,"network":"-3")"), true},
        {with(message(), R"(,"valid_until":0)"), false},
        {with(message(), R"(,"valid_until":1.5)"), false},
        {with(message(), R"(,"extra":1)"), false},
        {with(message(R"(,"extra":1)")), false},
        {with(R"({"address":")" + addr + R"(","amount":"01"})"), false},
        {with(R"({"address":")" + addr + R"(","amount":"0"})"), true},
        {with(R"({"address":"0:)" + std::string(64, 'a') + R"(","amount":"1"})"), false},
        {with(message(R"(,"payload":null,"stateInit":"AAAA")")), true},
        {with(""), false},
        {with(many), false},
        {with(nine_big), false},
    };
    // The text is cut to 120 characters because the two generated requests would flood the failure
    // output.
    for (const Case& c : cases)
        EXPECT_EQ(check_send_transaction(js(c.text)).has_value(), c.ok) << c.text.substr(0, 120);
}

}  // namespace
}  // namespace sandbox::sdk_policy

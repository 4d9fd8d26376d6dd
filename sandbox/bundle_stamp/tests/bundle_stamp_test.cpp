#include "sandbox/bundle_stamp/bundle_stamp.h"

#include <gtest/gtest.h>

namespace sandbox {
namespace {

const std::string kGlue = "widget-sandbox 0.6.5 (protocol 1, profile 1, sdk 1)";
const std::string kRemedy =
    "the bundles and the glue must come from one release (rebuild the bundles with pnpm "
    "build:desktop)";

std::string missing(const std::string& name) {
    return name + " has no version stamp, this glue is " + kGlue + ": " + kRemedy;
}

TEST(BundleStamp, AcceptsMatchingGenerations) {
    const char* accepted[] = {
        "/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */\nbody();",
        "/* widget-sandbox sdk=1 profile=1 protocol=1 version=0.6.5 */\n",
        "/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 build=abc */\n",
        "/* widget-sandbox version=anything protocol=1 profile=1 sdk=1 */\n",
        "/* widget-sandbox version=0.6.5 protocol=01 profile=000001 sdk=1 */\n",
        "/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */",  // no line feed
        "/* widget-sandbox version=a=b protocol=1 profile=1 sdk=1 note= */\n",
    };
    for (const char* bundle : accepted)
        EXPECT_EQ(bundle_stamp::check(bundle, "sandbox-bundle.js"), std::nullopt) << bundle;
}

TEST(BundleStamp, OtherGenerationsGetTheMismatchMessage) {
    auto got = bundle_stamp::check(
        "/* widget-sandbox version=0.7.0 protocol=2 profile=1 sdk=1 */\n", "validator-bundle.js");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got,
              "validator-bundle.js is widget-sandbox 0.7.0 (protocol 2, profile 1, sdk 1), this "
              "glue is " +
                  kGlue + ": " + kRemedy);
    struct Case {
        const char* line;
        const char* descriptor;
    } cases[] = {
        {"/* widget-sandbox version=x protocol=1 profile=2 sdk=1 */",
         "(protocol 1, profile 2, sdk 1)"},
        {"/* widget-sandbox version=x protocol=1 profile=1 sdk=2 */",
         "(protocol 1, profile 1, sdk 2)"},
        {"/* widget-sandbox version=x protocol=002 profile=1 sdk=1 */",
         "(protocol 2, profile 1, sdk 1)"},
    };
    for (const Case& c : cases) {
        auto m = bundle_stamp::check(c.line, "renderer-bundle.js");
        ASSERT_TRUE(m) << c.line;
        EXPECT_EQ(*m, "renderer-bundle.js is widget-sandbox x " + std::string(c.descriptor) +
                          ", this glue is " + kGlue + ": " + kRemedy);
    }
}

TEST(BundleStamp, UnreadableStampsAreMissing) {
    const char* refused[] = {
        "",
        "/* widget-sandbox  */",
        "/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */\r\n",
        "/* widget-sandbox version=0.6.5 protocol=1234567 profile=1 sdk=1 */\n",
        "/* widget-sandbox version=0.6.5 protocol= profile=1 sdk=1 */\n",
        "/* widget-sandbox version=0.6.5 protocol=+1 profile=1 sdk=1 */\n",
        "/* widget-sandbox version=0.6.5 protocol=1 profile=1 */\n",
        "/* widget-sandbox version= protocol=1 profile=1 sdk=1 */\n",
        "/* widget-sandbox version=0.6.5  protocol=1 profile=1 sdk=1 */\n",
        "/* widget-sandbox =x version=0.6.5 protocol=1 profile=1 sdk=1 */\n",
        "/* widget-sandbox flag version=0.6.5 protocol=1 profile=1 sdk=1 */\n",
        "/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1  */\n",
        "/*  widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */\n",
        "// widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1\n",
        "\n/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */\n",
    };
    for (const char* bundle : refused)
        EXPECT_EQ(bundle_stamp::check(bundle, "sandbox-bundle.js"), missing("sandbox-bundle.js"))
            << bundle;
}

TEST(BundleStamp, LaterKeysWinAndOnlyTheFirstLineIsRead) {
    auto stamp = bundle_stamp::read(
        "/* widget-sandbox version=x protocol=1 version=0.6.5 profile=1 sdk=1 */");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->version, "0.6.5");
    std::string big = "/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */\n" +
                      std::string(1 << 20, 'x');
    EXPECT_EQ(bundle_stamp::check(big, "sandbox-bundle.js"), std::nullopt);
    EXPECT_EQ(bundle_stamp::glue().describe(), kGlue);
}

}  // namespace
}  // namespace sandbox

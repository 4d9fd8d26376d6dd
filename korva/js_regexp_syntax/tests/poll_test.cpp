// The caller's poll over a long pattern: asked for the units' memory before
// they are made and as the tree grows, and obeyed when it says stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/js_regexp_syntax/pattern.h"
#include "korva/js_regexp_syntax/reader.h"

namespace korva::js_regexp_syntax {
namespace {

struct PollLog {
    std::vector<uint64_t> asked;  // the bytes of each call
    size_t stop_at = SIZE_MAX;    // the call that answers stop
};

std::expected<Pattern, JsDiagnostic> check_polled(const std::string& pattern, const char* flags,
                                                  PollLog& log) {
    PatternInput input;
    input.pattern = pattern;
    input.flags = flags;
    input.poll = {&log, [](void* data, uint64_t bytes) {
                      PollLog& l = *static_cast<PollLog*>(data);
                      l.asked.push_back(bytes);
                      return l.asked.size() - 1 == l.stop_at;
                  }};
    return parse_pattern(input);
}

std::string repeated_operands(uint32_t n) {
    std::string out;
    for (uint32_t i = 0; i < n; ++i) out += "x&&";
    return out;
}

TEST(PatternPoll, IsAskedAsALongPatternGrowsAndStopsIt) {
    const uint32_t n = 3 * kNodesPerPoll;
    const struct {
        const char* name;
        std::string pattern;
        const char* flags;
    } cases[] = {
        {"terms", std::string(n, 'x'), ""},
        {"dots", std::string(n, '.'), "u"},
        {"a class", "[" + std::string(n, 'x') + "]", ""},
        {"a class set", "[" + std::string(n, 'x') + "]", "v"},
        {"a class string", "[\\q{" + std::string(n, 'x') + "}]", "v"},
        {"an intersection", "[" + repeated_operands(n) + "x]", "v"},
    };
    for (const auto& c : cases) {
        PollLog log;
        ASSERT_TRUE(check_polled(c.pattern, c.flags, log).has_value()) << c.name;
        // The units first, with their bytes, then the tree's nodes.
        ASSERT_GE(log.asked.size(), 3u) << c.name;
        EXPECT_EQ(log.asked[0], c.pattern.size() * sizeof(PatternUnit)) << c.name;
        for (size_t i = 1; i < log.asked.size(); ++i) EXPECT_EQ(log.asked[i], 0u) << c.name;

        for (size_t stop_at : {size_t(0), size_t(1)}) {
            PollLog stopping;
            stopping.stop_at = stop_at;
            auto stopped = check_polled(c.pattern, c.flags, stopping);
            ASSERT_FALSE(stopped.has_value()) << c.name;
            EXPECT_EQ(stopped.error().message(),
                      "Invalid regular expression: The check was stopped")
                << c.name;
            EXPECT_EQ(stopping.asked.size(), stop_at + 1) << c.name;
        }
    }
    // A short pattern is not polled.
    PollLog log;
    ASSERT_TRUE(check_polled("a+b", "", log).has_value());
    EXPECT_TRUE(log.asked.empty());
}

}  // namespace
}  // namespace korva::js_regexp_syntax

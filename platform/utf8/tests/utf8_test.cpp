#include "platform/utf8/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::utf8 {
namespace {

struct Step {
    uint32_t code_point;
    uint32_t length;
    DecodeStatus status;
    friend bool operator==(const Step&, const Step&) = default;
};

void PrintTo(const Step& s, std::ostream* os) {
    *os << "{U+" << std::hex << s.code_point << std::dec << ", " << s.length << ", "
        << static_cast<int>(s.status) << "}";
}

// Walks the whole text the way the callers do: one sequence at a time.
std::vector<Step> walk(std::string_view text) {
    std::vector<Step> out;
    for (size_t pos = 0; pos < text.size();) {
        const Decoded d = decode(text, pos);
        out.push_back({d.code_point, d.length, d.status});
        pos += d.length;
    }
    return out;
}

constexpr DecodeStatus kOk = DecodeStatus::kOk;
constexpr DecodeStatus kBad = DecodeStatus::kMalformed;
constexpr DecodeStatus kCut = DecodeStatus::kTruncated;
constexpr uint32_t kR = kReplacement;

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::vector<Step> steps;
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, ReadsEachSequence) {
    EXPECT_EQ(walk(GetParam().bytes), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodeTest,
    testing::Values(
        DecodeCase{"ascii_and_nul", std::string("a\0", 2), {{'a', 1, kOk}, {0, 1, kOk}}},
        DecodeCase{"every_width",
                   "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                   {{0x80, 2, kOk},
                    {0x7FF, 2, kOk},
                    {0x800, 3, kOk},
                    {0xFFFF, 3, kOk},
                    {0x10000, 4, kOk},
                    {0x10FFFF, 4, kOk}}},
        DecodeCase{"lone_continuation", "\x80\xBF", {{kR, 1, kBad}, {kR, 1, kBad}}},
        DecodeCase{"overlong_two_bytes", "\xC0\xAF", {{kR, 1, kBad}, {kR, 1, kBad}}},
        DecodeCase{
            "overlong_three_bytes", "\xE0\x80\xAF", {{kR, 1, kBad}, {kR, 1, kBad}, {kR, 1, kBad}}},
        DecodeCase{"overlong_four_bytes",
                   "\xF0\x8F\xBF\xBF",
                   {{kR, 1, kBad}, {kR, 1, kBad}, {kR, 1, kBad}, {kR, 1, kBad}}},
        DecodeCase{"surrogate", "\xED\xA0\x80", {{kR, 1, kBad}, {kR, 1, kBad}, {kR, 1, kBad}}},
        DecodeCase{"last_before_surrogates", "\xED\x9F\xBF", {{0xD7FF, 3, kOk}}},
        DecodeCase{"past_unicode",
                   "\xF4\x90\x80\x80",
                   {{kR, 1, kBad}, {kR, 1, kBad}, {kR, 1, kBad}, {kR, 1, kBad}}},
        DecodeCase{"f5_to_ff", "\xF5\xF8\xFF", {{kR, 1, kBad}, {kR, 1, kBad}, {kR, 1, kBad}}},
        // A good start that is then broken is replaced as one stretch, and
        // the breaking byte is read again.
        DecodeCase{"broken_after_two", "\xE2\x82(", {{kR, 2, kBad}, {'(', 1, kOk}}},
        DecodeCase{"broken_after_three", "\xF0\x9F\x98\xC3\xA9", {{kR, 3, kBad}, {0xE9, 2, kOk}}},
        DecodeCase{"truncated_at_end", "a\xF0\x9F\x98", {{'a', 1, kOk}, {kR, 3, kCut}}},
        DecodeCase{"lead_alone_at_end", "\xC3", {{kR, 1, kCut}}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(Decode, AtOrPastTheEndReadsNothing) {
    EXPECT_EQ(decode("", 0).length, 0u);
    EXPECT_EQ(decode("ab", 2).length, 0u);
    EXPECT_EQ(decode("ab", 7).status, DecodeStatus::kTruncated);
}

TEST(Decode, StartsAtTheGivenOffset) {
    const Decoded d = decode("ab\xE2\x82\xAC", 2);
    EXPECT_EQ(d.code_point, 0x20ACu);
    EXPECT_EQ(d.length, 3u);
}

struct EncodeCase {
    uint32_t code_point;
    std::string bytes;
};

TEST(Encode, WritesEachWidthAndKeepsSurrogatesInThreeBytes) {
    const std::vector<EncodeCase> cases = {
        {0x00, std::string("\0", 1)},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD800, "\xED\xA0\x80"},
        {0xDFFF, "\xED\xBF\xBF"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, ""},
        {0xFFFFFFFF, ""},
    };
    for (const EncodeCase& c : cases) {
        std::string out = "x";
        append(out, c.code_point);
        EXPECT_EQ(out, "x" + c.bytes) << std::hex << c.code_point;
    }
}

TEST(Encode, EveryScalarValueDecodesBack) {
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        char buf[4];
        const uint32_t n = encode(cp, buf);
        const Decoded d = decode(std::string_view(buf, n), 0);
        ASSERT_EQ(d.status, DecodeStatus::kOk) << std::hex << cp;
        ASSERT_EQ(d.code_point, cp);
        ASSERT_EQ(d.length, n);
    }
}

}  // namespace
}  // namespace platform::utf8

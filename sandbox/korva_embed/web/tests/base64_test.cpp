// Forgiving base64: the web platform's decoding cases, whitespace and
// padding rules, and the bytes the alphabet refuses.
#include "sandbox/korva_embed/web/base64.h"
#include "sandbox/korva_embed/web/tests/base64_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korva::web {
namespace {

using testing::Case;
using testing::kCases;

TEST(ForgivingBase64, DecodesTheWebPlatformCases) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        const auto result = forgiving_base64_decode(c.input);
        // A mismatch has to end the test here, because the next step dereferences the result
        // whenever the row expects success.
        ASSERT_EQ(result.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*result, c.bytes);
        }
    }
}

TEST(ForgivingBase64, EveryByteOutsideTheAlphabetFails) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        const bool whitespace = c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
        if (whitespace || alphabet.find(c) != std::string::npos) continue;
        // The byte under test stands third of four characters, so the length alone cannot cause
        // the failure. "=" belongs here too: in "AA=A" it is not trailing, so it is not removed as
        // padding.
        std::string input = "AA";
        input.push_back(c);
        input.push_back('A');
        EXPECT_FALSE(forgiving_base64_decode(input).has_value()) << "byte " << b;
    }
}

TEST(ForgivingBase64, LongInputDecodesEveryGroup) {
    // 3000 bytes of a repeating pattern, encoded by hand, across whitespace.
    std::string encoded;
    std::vector<uint8_t> expected;
    for (int i = 0; i < 1000; ++i) {
        encoded += "AQID";
        // A line break follows groups 0, 19, 38 and so on, so whitespace is dropped many times
        // over.
        if (i % 19 == 0) encoded += "\r\n";
        expected.insert(expected.end(), {1, 2, 3});
    }
    // A last group of one byte adds the padded tail: B and A are 1 and 0, giving 64, and 64 >> 4
    // is 4.
    encoded += "BA==";
    expected.push_back(4);
    const auto result = forgiving_base64_decode(encoded);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, expected);
}

}  // namespace
}  // namespace korva::web

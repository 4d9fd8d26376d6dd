/*
 * Tests the WTF-8 text buffer and the UTF-16 length count. WTF-8 can hold a lone surrogate as
 * three bytes, but a lead followed by a trail must become one four-byte character, so the tests
 * watch the seam between successive pushes. Others pin the capacity after growth, compare the
 * surrogate-free push with the ordinary one, and count units over runs of mixed text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/wtf8/text_buffer.h"

namespace {

using korva::wtf8::TextBuffer;

// Takes ints so that bytes above 0x7F can be listed without a cast at each use.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(char(b));
    return s;
}

// The two halves of one pair: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, so joining kLead and
// kTrail must give exactly kGrin.
const std::string kLead = bytes({0xED, 0xA0, 0xBD});        // U+D83D
const std::string kTrail = bytes({0xED, 0xB8, 0x80});       // U+DE00
const std::string kGrin = bytes({0xF0, 0x9F, 0x98, 0x80});  // U+1F600

// The pushes go in order into one buffer. The name becomes part of the test's name, so it must be
// unique and use only characters GoogleTest allows there.
struct SeamCase {
    const char* name;
    std::vector<std::string> pushes;
    std::string expected;
};

class TextBufferSeam : public testing::TestWithParam<SeamCase> {};

TEST_P(TextBufferSeam, JoinsOnlyALeadFollowedByATrail) {
    TextBuffer buffer;
    for (const auto& chunk : GetParam().pushes) buffer.push_text(chunk);
    EXPECT_EQ(buffer.view(), GetParam().expected);
}

// Besides the plain join, these cover what must stay as it is: a trail with no lead before it, the
// reverse order, and a two-byte chunk that only begins like a trail.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBufferSeam,
    testing::Values(
        SeamCase{"LeadThenTrailJoin", {kLead, kTrail}, kGrin},
        SeamCase{"JoinKeepsTheRestOfTheText", {"a" + kLead, kTrail + "bc"}, "a" + kGrin + "bc"},
        SeamCase{"TrailOntoEmptyStays", {kTrail}, kTrail},
        SeamCase{"TrailAfterOrdinaryCharacterStays", {"x", kTrail}, "x" + kTrail},
        SeamCase{"TrailThenLeadDoNotJoin", {kTrail, kLead}, kTrail + kLead},
        SeamCase{"ShortTextNeverJoins", {kLead, bytes({0xED, 0xB8})}, kLead + bytes({0xED, 0xB8})},
        SeamCase{"EmptyPushIsNothing", {"abc", ""}, "abc"}),
    [](const auto& info) { return info.param.name; });

// The second push replaces the lead's three bytes with a four-byte character, so the length goes
// from 3 to 4 instead of 6.
TEST(TextBuffer, JoinedPairGrowsTheLengthByFourNotSix) {
    TextBuffer buffer;
    buffer.push_text(kLead);
    buffer.push_text(kTrail);
    EXPECT_EQ(buffer.size(), 4u);
}

TEST(TextBuffer, PushCodePointWritesEachWidthAndNeverJoins) {
    struct Case {
        uint32_t cp;
        std::string expected;
    };
    const Case cases[] = {
        {0x41, "A"},
        {0xE9, bytes({0xC3, 0xA9})},
        {0x20AC, bytes({0xE2, 0x82, 0xAC})},
        {0xD800, bytes({0xED, 0xA0, 0x80})},
        {0x1F600, kGrin},
        {0x10FFFF, bytes({0xF4, 0x8F, 0xBF, 0xBF})},
    };
    for (const auto& c : cases) {
        TextBuffer buffer;
        buffer.push_code_point(c.cp);
        EXPECT_EQ(buffer.view(), c.expected) << std::hex << c.cp;
    }
    // 0xDE00 would complete the pair if it came through push_text; here both halves must remain
    // separate three-byte sequences.
    TextBuffer buffer;
    buffer.push_text(kLead);
    buffer.push_code_point(0xDE00);
    EXPECT_EQ(buffer.view(), kLead + kTrail);
}

// One byte takes the floor of 8. Eight more make 9, so the capacity doubles to 16, and 40 more
// make 49, which is over 32 and is taken exactly.
TEST(TextBuffer, GrowthDoublesWithAFloorOfEight) {
    TextBuffer buffer;
    buffer.push_text("a");
    EXPECT_EQ(buffer.capacity(), 8u);
    buffer.push_text("bcdefghi");
    EXPECT_EQ(buffer.capacity(), 16u);
    buffer.push_text(std::string(40, 'x'));
    EXPECT_EQ(buffer.capacity(), 49u);  // the needed length beats twice 16
}

// The second push fills the buffer to exactly 5 bytes, so growing when length merely equals
// capacity would fail here.
TEST(TextBuffer, ExactCapacityIsKeptWhenTheTextFits) {
    TextBuffer buffer = TextBuffer::with_capacity(5);
    buffer.push_text("ab");
    buffer.push_text("cde");
    EXPECT_EQ(buffer.capacity(), 5u);
    EXPECT_EQ(buffer.view(), "abcde");
}

// Text with no surrogate goes in as push_text puts it, growing the buffer
// the same way, from an empty buffer and from an exact capacity.
TEST(TextBuffer, PushWithoutSurrogatesMatchesPushTextOnAscii) {
    const std::string chunks[] = {"", "ab", "cdefghij", std::string(40, 'x'), "", "y"};
    // The chunks total 51 bytes: 0 starts from nothing, 5 is outgrown by the second non-empty
    // chunk, and 51 holds everything without growing.
    for (const uint32_t capacity : {0u, 5u, 51u}) {
        TextBuffer joined = TextBuffer::with_capacity(capacity);
        TextBuffer plain = TextBuffer::with_capacity(capacity);
        for (const std::string& chunk : chunks) {
            joined.push_text(chunk);
            plain.push_without_surrogates(reinterpret_cast<const uint8_t*>(chunk.data()),
                                          uint32_t(chunk.size()));
            EXPECT_EQ(plain.view(), joined.view()) << capacity;
            EXPECT_EQ(plain.capacity(), joined.capacity()) << capacity;
        }
    }
}

TEST(Wtf8, Utf16LengthCountsSupplementaryCharactersTwice) {
    EXPECT_EQ(korva::wtf8::utf16_length(reinterpret_cast<const uint8_t*>(kGrin.data()), 4), 2u);
    // Ten bytes of one-, two-, three- and four-byte sequences; the lone lead surrogate counts as
    // one unit.
    std::string mixed = "a" + bytes({0xC3, 0xA9}) + kLead + kGrin;
    EXPECT_EQ(korva::wtf8::utf16_length(reinterpret_cast<const uint8_t*>(mixed.data()),
                                        uint32_t(mixed.size())),
              1u + 1u + 1u + 2u);
}

// Every run of whole characters of a mixed text, so that each kind of
// sequence lies at every place of an eight-byte word and across two words:
// the count is the sum of the characters' units.
TEST(Wtf8, Utf16LengthOfEveryRunOfAMixedText) {
    struct Character {
        std::string text;
        uint32_t units;
    };
    // No lead stands directly before a trail, since the text is joined by plain string appends and
    // such a pair would not be merged.
    const Character characters[] = {
        {"a", 1},
        {bytes({0xC3, 0xA9}), 1},  // U+00E9
        {kGrin, 2},
        {bytes({0xE2, 0x82, 0xAC}), 1},  // U+20AC
        {"\x7f", 1},
        {kLead, 1},
        {bytes({0xF4, 0x8F, 0xBF, 0xBF}), 2},  // U+10FFFF
        {bytes({0xC2, 0x80}), 1},              // U+0080
        {"bc", 2},
        {kTrail, 1},
        {bytes({0xDF, 0xBF}), 1},  // U+07FF
        {kGrin, 2},
        {kGrin, 2},
        {"defghijkl", 9},
        {bytes({0xEF, 0xBF, 0xBF}), 1},        // U+FFFF
        {bytes({0xF0, 0x90, 0x80, 0x80}), 2},  // U+10000
        {"m", 1},
    };
    const size_t count = std::size(characters);
    for (size_t first = 0; first < count; ++first) {
        std::string text;
        uint32_t units = 0;
        // The text holds the characters from first up to but not including end. Checking before
        // appending covers the empty run first and the full run last, when end equals count and
        // there is no character left to add.
        for (size_t end = first; end <= count; ++end) {
            EXPECT_EQ(korva::wtf8::utf16_length(reinterpret_cast<const uint8_t*>(text.data()),
                                                uint32_t(text.size())),
                      units)
                << "characters " << first << " to " << end;
            if (end < count) {
                text += characters[end].text;
                units += characters[end].units;
            }
        }
    }
}

}  // namespace
